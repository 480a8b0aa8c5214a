#pragma once
// The Android bridge away from Android.
//
// SimulatedAndroid knows what the share button touches: android.content.Intent
// (its ACTION_SEND, ACTION_VIEW, EXTRA_SUBJECT, EXTRA_TEXT and EXTRA_TITLE strings;
// setAction, setType and putExtra(String, String), each returning the intent) and
// the running activity, the static "currentActivity" of kAndroidPlayerClass, an
// android.app.Activity whose startActivity(intent) hands the intent on. Any class
// name can be found and built; everything else is a warning and returns nothing.
//
// DesktopAndroid (the app's default): an intent with action SEND and type
// text/plain copies its EXTRA_TEXT to the clipboard, and the services hear
// whether it worked; every started intent is one info line, which says it too.
// RecordingAndroid (the tests' default): records every call in order and every
// started intent; touches nothing outside.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/services/android_bridge.h"

namespace hv {

class Services;

struct AndroidIntent {
  std::string action;
  std::string type;
  std::vector<std::pair<std::string, std::string>> extras;  // in order; putting a key again replaces it

  // "" when absent.
  std::string extra(std::string_view key) const;
};

class SimulatedAndroid : public AndroidBridge {
public:
  AndroidRef findClass(std::string_view name) override;
  AndroidRef newObject(std::string_view className) override;
  AndroidValue getStatic(AndroidRef cls, std::string_view field) override;
  AndroidValue call(AndroidRef target, std::string_view method, const std::vector<AndroidValue>& args) override;

  // The class name of a reference ("" for an empty or unknown one).
  std::string className(AndroidRef ref) const;
  // The state of an intent object, if `ref` is one.
  const AndroidIntent* intent(AndroidRef ref) const;

protected:
  virtual void activityStarted(const AndroidIntent& intent) {}

private:
  struct Entry {
    bool isClass = false;
    std::string className;
    std::optional<AndroidIntent> intent;
  };
  AndroidRef add(Entry e);
  const Entry* entry(AndroidRef ref) const;
  std::vector<Entry> entries_;  // id = index + 1; held for the bridge's life, like global references
  AndroidRef activity_;
};

struct AndroidCall {
  std::string op;          // "findClass", "new", "getStatic", "call"
  AndroidRef target;       // the class or object used (empty for findClass and new)
  std::string className;   // the class named, or the class of `target`
  std::string member;      // the field or method; empty for findClass and new
  std::vector<AndroidValue> args;
  AndroidValue result;

  // One line, e.g. call android.content.Intent#2.putExtra("android.intent.extra.TEXT", "hi") -> #2
  std::string text() const;
};

class RecordingAndroid : public SimulatedAndroid {
public:
  AndroidRef findClass(std::string_view name) override;
  AndroidRef newObject(std::string_view className) override;
  AndroidValue getStatic(AndroidRef cls, std::string_view field) override;
  AndroidValue call(AndroidRef target, std::string_view method, const std::vector<AndroidValue>& args) override;

  const std::vector<AndroidCall>& calls() const { return calls_; }
  std::vector<std::string> callLines() const;
  const std::vector<AndroidIntent>& startedIntents() const { return started_; }
  void clear() {
    calls_.clear();
    started_.clear();
  }

protected:
  void activityStarted(const AndroidIntent& intent) override { started_.push_back(intent); }

private:
  std::vector<AndroidCall> calls_;
  std::vector<AndroidIntent> started_;
};

class DesktopAndroid : public SimulatedAndroid {
public:
  // Writes the text; false with the reason in `error` when it cannot.
  using ClipboardWriter = std::function<bool(const std::string& text, std::string& error)>;

  // `services`, if given, also records each share ("share", the text) and is
  // notified whether it was copied. Without a writer the system clipboard is used.
  explicit DesktopAndroid(Services* services = nullptr, ClipboardWriter clipboard = {});

protected:
  void activityStarted(const AndroidIntent& intent) override;

private:
  Services* services_;
  ClipboardWriter clipboard_;
};

}  // namespace hv
