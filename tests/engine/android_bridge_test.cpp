// The Android bridge's stand-ins: the share sequence as recorded, the desktop's
// clipboard copy, and calls nobody stands in for.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/services/android_standins.h"
#include "engine/services/clipboard.h"
#include "engine/services/services.h"
#include "support/test_world.h"

namespace {

using hv::AndroidBridge;
using hv::AndroidRef;

// What a share button does.
void share(AndroidBridge& a, const std::string& subject, const std::string& body) {
  // The order of calls matters to the recording test, which expects handles numbered as they are
  // given out: this class is #1, the intent #2.
  AndroidRef intentClass = a.findClass("android.content.Intent");
  AndroidRef intent = a.newObject("android.content.Intent");
  // The constant is fetched while the argument list is built, so its getStatic is recorded ahead
  // of the setAction that uses it.
  a.call(intent, "setAction", {a.getStatic(intentClass, "ACTION_SEND")});
  a.call(intent, "setType", {"text/plain"});
  a.call(intent, "putExtra", {a.getStatic(intentClass, "EXTRA_SUBJECT"), subject});
  a.call(intent, "putExtra", {a.getStatic(intentClass, "EXTRA_TEXT"), body});
  AndroidRef player = a.findClass(hv::kAndroidPlayerClass);
  AndroidRef activity = a.getStaticObject(player, "currentActivity");
  // Comes last because the intent must already hold its action, type and both extras when it is
  // started.
  a.call(activity, "startActivity", {intent});
}

TEST(AndroidBridge, TheRecordingFormKeepsTheWholeShareInOrder) {
  hv::RecordingAndroid a;
  share(a, "Harvona", "https://example.org/app");
  // The setters and putExtra return the intent they were called on, hence "-> #2" each time, while
  // startActivity has no result. Reordering the calls in share changes this list.
  EXPECT_EQ(a.callLines(), (std::vector<std::string>{
                               "findClass android.content.Intent -> #1",
                               "new android.content.Intent -> #2",
                               "getStatic android.content.Intent#1.ACTION_SEND -> \"android.intent.action.SEND\"",
                               "call android.content.Intent#2.setAction(\"android.intent.action.SEND\") -> #2",
                               "call android.content.Intent#2.setType(\"text/plain\") -> #2",
                               "getStatic android.content.Intent#1.EXTRA_SUBJECT -> \"android.intent.extra.SUBJECT\"",
                               "call android.content.Intent#2.putExtra(\"android.intent.extra.SUBJECT\", \"Harvona\") -> #2",
                               "getStatic android.content.Intent#1.EXTRA_TEXT -> \"android.intent.extra.TEXT\"",
                               "call android.content.Intent#2.putExtra(\"android.intent.extra.TEXT\", \"https://example.org/app\") -> #2",
                               "findClass org.harvona.engine.Player -> #3",
                               "getStatic org.harvona.engine.Player#3.currentActivity -> #4",
                               "call android.app.Activity#4.startActivity(#2)",
                           }));
  ASSERT_EQ(a.startedIntents().size(), 1u);
  const hv::AndroidIntent& in = a.startedIntents()[0];
  EXPECT_EQ(in.action, "android.intent.action.SEND");
  EXPECT_EQ(in.type, "text/plain");
  // Compared as a vector of pairs, so the subject must come before the text, in the order they
  // were put.
  EXPECT_EQ(in.extras, (std::vector<std::pair<std::string, std::string>>{
                           {"android.intent.extra.SUBJECT", "Harvona"}, {"android.intent.extra.TEXT", "https://example.org/app"}}));
}

TEST(AndroidBridge, TheDesktopCopiesTheSharedTextAndSaysSo) {
  using Kind = hv::ServiceNotice::Kind;
  // Each case pairs the clipboard's answer with the end of the log line and the notice that must
  // follow from it.
  struct Case {
    bool clipboardWorks;
    const char* says;
    Kind notice;  // what the player is to be told
  } cases[] = {{true, "the text is on the clipboard", Kind::TextCopied},
               {false, "no clipboard available (no display)", Kind::CopyFailed}};
  for (auto c : cases) {
    hv::Services services;
    std::vector<std::string> copied;
    // Stands in for the real clipboard. The error is filled in on success as well, so the first
    // case also shows that its text is ignored when the copy worked.
    hv::DesktopAndroid a(&services, [&](const std::string& text, std::string& error) {
      copied.push_back(text);
      error = "no display";
      return c.clipboardWorks;
    });
    hv::LogCapture log;
    share(a, "Harvona", "line one\nline two");
    EXPECT_EQ(copied, std::vector<std::string>{"line one\nline two"});
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].severity, hv::Severity::Info);
    // The log line shows the line break escaped, keeping the entry on one line; the copied text,
    // the request and the notice keep the real one.
    EXPECT_EQ(lines[0].text, std::string("android intent: action \"android.intent.action.SEND\", type \"text/plain\", "
                                         "android.intent.extra.SUBJECT \"Harvona\", "
                                         "android.intent.extra.TEXT \"line one\\nline two\"; ") +
                                 c.says);
    // The request is recorded whether or not the copy worked; only the notice's kind and the log's
    // ending differ.
    ASSERT_EQ(services.requests().size(), 1u);
    EXPECT_EQ(services.requests()[0].kind, "share");
    EXPECT_EQ(services.requests()[0].detail, "line one\nline two");
    const std::vector<hv::ServiceNotice> notices = services.takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, c.notice);
    EXPECT_EQ(notices[0].detail, "line one\nline two");
  }
}

TEST(AndroidBridge, OnlyASendOfPlainTextReachesTheClipboard) {
  int copies = 0;
  // Runs without services, and the callback counts its calls while reporting success.
  hv::DesktopAndroid a(nullptr, [&](const std::string&, std::string&) { return ++copies > 0; });
  hv::LogCapture log;
  AndroidRef intentClass = a.findClass("android.content.Intent");
  AndroidRef intent = a.newObject("android.content.Intent");
  a.call(intent, "setAction", {a.getStatic(intentClass, "ACTION_SEND")});
  // The action is the same as in share, but the type is not plain text, so the copy callback must
  // stay unused.
  a.call(intent, "setType", {"image/png"});
  a.call(a.getStaticObject(a.findClass(hv::kAndroidPlayerClass), "currentActivity"), "startActivity", {intent});
  EXPECT_EQ(copies, 0);
  EXPECT_TRUE(log.contains("nothing on this desktop takes it"));
}

TEST(AndroidBridge, WhatNobodyStandsInForWarnsAndReturnsNothing) {
  hv::RecordingAndroid a;
  hv::LogCapture log;
  AndroidRef intentClass = a.findClass("android.content.Intent");
  EXPECT_TRUE(a.getStatic(intentClass, "ACTION_MISSING").isNull());
  EXPECT_TRUE(a.call(AndroidRef{}, "startActivity", {}).isNull());
  // 99 is a handle this bridge has not given out, unlike the empty reference above; both must
  // yield null.
  EXPECT_TRUE(a.call(AndroidRef{99}, "anything", {1, true}).isNull());
  AndroidRef intent = a.newObject("android.content.Intent");
  EXPECT_TRUE(a.call(intent, "putExtra", {"key", 3}).isNull());  // only (String, String) stands in
  AndroidRef activity = a.getStaticObject(a.findClass(hv::kAndroidPlayerClass), "currentActivity");
  a.call(activity, "startActivity", {"not an intent"});
  EXPECT_TRUE(a.startedIntents().empty());
  // One warning each for the missing constant, the call on an empty reference, the unknown handle,
  // the putExtra with a number and the startActivity without an intent.
  EXPECT_EQ(log.warnings().size(), 5u);
  // Two findClass, one getStatic, one new object, one getStaticObject and four calls make nine;
  // the five that warned are among them.
  EXPECT_EQ(a.calls().size(), 9u);  // recorded all the same
}

TEST(AndroidBridge, PuttingAnExtraAgainReplacesIt) {
  hv::RecordingAndroid a;
  AndroidRef intent = a.newObject("android.content.Intent");
  a.call(intent, "putExtra", {"k", "one"});
  a.call(intent, "putExtra", {"k", "two"});
  // Asserted before the lines below dereference the pointer.
  ASSERT_NE(a.intent(intent), nullptr);
  EXPECT_EQ(a.intent(intent)->extras.size(), 1u);
  EXPECT_EQ(a.intent(intent)->extra("k"), "two");
}

TEST(AndroidBridge, TestWorldsRecordTheAppsCopy) {
  testing_support::TestWorld w;
  // A dynamic_cast on a pointer gives null for the wrong type, so these tell the bridges apart:
  // the test world's records, a plain World's is the desktop one.
  EXPECT_NE(dynamic_cast<hv::RecordingAndroid*>(&w->services.android()), nullptr);
  hv::World plain;
  EXPECT_NE(dynamic_cast<hv::DesktopAndroid*>(&plain.services.android()), nullptr);
}

// The real clipboard, in a child process: SDL's video subsystem stays up once
// started, and no other test should find it so.
TEST(AndroidBridge, TheSystemClipboardHoldsTheText) {
  // The threadsafe style starts the test binary afresh for the child instead of going on from a
  // plain fork, so it doesn't inherit this process's threads in an uncertain state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The dummy driver is set inside the child, before the first clipboard call, so no display is
  // needed and this process's environment stays as it was. The exit code carries the result: 0
  // only if the write succeeded and the same words were read back.
  EXPECT_EXIT(
      {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string error;
        bool ok = hv::setClipboardText("shared words", error);
        std::exit(ok && hv::clipboardText() == std::optional<std::string>("shared words") ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
