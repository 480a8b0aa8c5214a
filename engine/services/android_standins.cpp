#include "engine/services/android_standins.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/services/clipboard.h"
#include "engine/services/services.h"

namespace hv {

namespace {

constexpr const char* kIntentClass = "android.content.Intent";
constexpr const char* kActivityClass = "android.app.Activity";

const std::pair<const char*, const char*> kIntentStatics[] = {
    {"ACTION_SEND", "android.intent.action.SEND"},   {"ACTION_VIEW", "android.intent.action.VIEW"},
    {"EXTRA_SUBJECT", "android.intent.extra.SUBJECT"}, {"EXTRA_TEXT", "android.intent.extra.TEXT"},
    {"EXTRA_TITLE", "android.intent.extra.TITLE"}};

// Quoted with escapes: shared text may hold anything, and a log line stays one line.
std::string quoted(const std::string& s) { return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// An empty reference is not null here: it holds an AndroidRef, so it prints as "#0", while a void
// result prints as "null".
std::string describe(const AndroidValue& v) {
  if (v.isNull()) return "null";
  if (auto* s = v.string()) return quoted(*s);
  if (auto* i = std::get_if<int>(&v.v)) return std::to_string(*i);
  if (auto* b = std::get_if<bool>(&v.v)) return *b ? "true" : "false";
  return "#" + std::to_string(v.object().id);
}

// The count must match exactly, which lets callers dereference string() on each argument without a
// further check.
bool allStrings(const std::vector<AndroidValue>& args, size_t n) {
  if (args.size() != n) return false;
  for (auto& a : args)
    if (!a.string()) return false;
  return true;
}

}  // namespace

std::string AndroidIntent::extra(std::string_view key) const {
  for (auto& [k, v] : extras)
    if (k == key) return v;
  return {};
}

// The id is the table's size after the push, so the first entry gets 1 and 0 stays free to mean an
// empty reference. Growing the table may move it, so Entry pointers taken earlier must not be used
// afterwards.
AndroidRef SimulatedAndroid::add(Entry e) {
  entries_.push_back(std::move(e));
  return AndroidRef{static_cast<int>(entries_.size())};
}

const SimulatedAndroid::Entry* SimulatedAndroid::entry(AndroidRef ref) const {
  if (ref.id <= 0 || ref.id > static_cast<int>(entries_.size())) return nullptr;
  return &entries_[ref.id - 1];
}

std::string SimulatedAndroid::className(AndroidRef ref) const {
  const Entry* e = entry(ref);
  return e ? e->className : std::string();
}

const AndroidIntent* SimulatedAndroid::intent(AndroidRef ref) const {
  const Entry* e = entry(ref);
  return e && e->intent ? &*e->intent : nullptr;
}

// Asking twice for a name gives the same id. Objects carry their class's name too, so isClass
// keeps an instance from being returned as its class.
AndroidRef SimulatedAndroid::findClass(std::string_view name) {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].isClass && entries_[i].className == name) return AndroidRef{static_cast<int>(i + 1)};
  return add(Entry{true, std::string(name), std::nullopt});
}

AndroidRef SimulatedAndroid::newObject(std::string_view className) {
  Entry e{false, std::string(className), std::nullopt};
  // Only an object of this class gets intent state; its presence is what later marks a reference
  // as an intent.
  if (className == kIntentClass) e.intent = AndroidIntent{};
  return add(std::move(e));
}

AndroidValue SimulatedAndroid::getStatic(AndroidRef cls, std::string_view field) {
  const Entry* e = entry(cls);
  if (e && e->isClass && e->className == kIntentClass)
    for (auto& [name, value] : kIntentStatics)
      if (field == name) return AndroidValue(value);
  if (e && e->isClass && e->className == kAndroidPlayerClass && field == "currentActivity") {
    // Made on first request and then reused, so every caller gets the same id and call() can
    // recognise the activity by comparing references.
    if (!activity_) activity_ = add(Entry{false, kActivityClass, std::nullopt});
    return activity_;
  }
  logWarning("android bridge: no stand-in for the static field " + (e ? e->className : std::string("<none>")) + "." +
             std::string(field));
  return {};
}

AndroidValue SimulatedAndroid::call(AndroidRef target, std::string_view method, const std::vector<AndroidValue>& args) {
  const Entry* e = entry(target);
  if (e && e->intent) {
    // entry() gives const access, so the row is indexed again to change it; a non-null e has
    // already proved the id in range.
    AndroidIntent& in = *entries_[target.id - 1].intent;
    if ((method == "setAction" || method == "setType") && allStrings(args, 1)) {
      (method == "setAction" ? in.action : in.type) = *args[0].string();
      return target;
    }
    // A value that is not a string, such as an int extra, does not match and falls through to the
    // warning with the intent unchanged.
    if (method == "putExtra" && allStrings(args, 2)) {
      const std::string& key = *args[0].string();
      for (auto& kv : in.extras)
        if (kv.first == key) {
          kv.second = *args[1].string();
          return target;
        }
      in.extras.emplace_back(key, *args[1].string());
      return target;
    }
  }
  // Before the activity has been requested activity_ is empty and would equal an empty target; the
  // check on e rules that out. An android.app.Activity built with newObject has another id and is
  // not accepted.
  if (e && target == activity_ && method == "startActivity" && args.size() == 1) {
    if (const AndroidIntent* started = intent(args[0].object())) {
      const AndroidIntent copy = *started;  // the handler may add entries
      activityStarted(copy);
      return {};
    }
  }
  std::string list;
  for (auto& a : args) list += (list.empty() ? "" : ", ") + describe(a);
  logWarning("android bridge: no stand-in for " + (e ? e->className : std::string("<none>")) + "." +
             std::string(method) + "(" + list + ")");
  return {};
}

// ---------------------------------------------------------------- recording

std::string AndroidCall::text() const {
  // Reading ACTION_SEND from class #1 gives: getStatic android.content.Intent#1.ACTION_SEND ->
  // "android.intent.action.SEND". A null result leaves out the arrow.
  std::string s = op + " " + className;
  if (target) s += "#" + std::to_string(target.id);
  if (!member.empty()) s += "." + member;
  if (op == "call") {
    s += "(";
    for (size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + describe(args[i]);
    s += ")";
  }
  if (!result.isNull()) s += " -> " + describe(result);
  return s;
}

AndroidRef RecordingAndroid::findClass(std::string_view name) {
  AndroidRef r = SimulatedAndroid::findClass(name);
  calls_.push_back({"findClass", {}, std::string(name), "", {}, r});
  return r;
}

AndroidRef RecordingAndroid::newObject(std::string_view name) {
  AndroidRef r = SimulatedAndroid::newObject(name);
  calls_.push_back({"new", {}, std::string(name), "", {}, r});
  return r;
}

AndroidValue RecordingAndroid::getStatic(AndroidRef cls, std::string_view field) {
  AndroidValue v = SimulatedAndroid::getStatic(cls, field);
  calls_.push_back({"getStatic", cls, className(cls), std::string(field), {}, v});
  return v;
}

AndroidValue RecordingAndroid::call(AndroidRef target, std::string_view method, const std::vector<AndroidValue>& args) {
  // Recorded before the call: what it starts comes after it in order.
  size_t at = calls_.size();
  calls_.push_back({"call", target, className(target), std::string(method), args, {}});
  AndroidValue v = SimulatedAndroid::call(target, method, args);
  // Reached by index, since calls recorded while this one ran could have reallocated the list and
  // left a reference dangling.
  calls_[at].result = v;
  return v;
}

std::vector<std::string> RecordingAndroid::callLines() const {
  std::vector<std::string> out;
  for (auto& c : calls_) out.push_back(c.text());
  return out;
}

// ---------------------------------------------------------------- desktop

DesktopAndroid::DesktopAndroid(Services* services, ClipboardWriter clipboard)
    : services_(services), clipboard_(std::move(clipboard)) {
  if (!clipboard_)
    clipboard_ = [](const std::string& text, std::string& error) { return setClipboardText(text, error); };
}

void DesktopAndroid::activityStarted(const AndroidIntent& in) {
  std::string line = "android intent: action " + quoted(in.action) + ", type " + quoted(in.type);
  for (auto& [k, v] : in.extras) line += ", " + k + " " + quoted(v);
  // Both must match exactly; any other intent is only logged. A missing text extra reads as "" and
  // is still handed to the clipboard writer.
  if (in.action == "android.intent.action.SEND" && in.type == "text/plain") {
    const std::string text = in.extra("android.intent.extra.TEXT");
    std::string error;
    const bool copied = clipboard_(text, error);
    if (copied)
      line += "; the text is on the clipboard";
    else
      line += "; no clipboard available (" + error + ")";
    if (services_) {
      // The share is recorded even when the copy failed; only the notice tells the two outcomes
      // apart.
      services_->record("share", text);
      services_->notify({copied ? ServiceNotice::Kind::TextCopied : ServiceNotice::Kind::CopyFailed, text});
    }
  } else {
    line += "; nothing on this desktop takes it";
  }
  logInfo(line);
}

}  // namespace hv
