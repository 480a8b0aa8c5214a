// What the player is told about links and shares: each opened link says whether a
// browser is on its way, a handler that fails soon after says there is none, and
// notices from threads that outlive the services go nowhere.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/services.h"

namespace {

using Kind = hv::ServiceNotice::Kind;

// Waits in real time (a child process runs meanwhile) until `done`, at most 20 s.
bool waitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::vector<Kind> kinds(const std::vector<hv::ServiceNotice>& notices) {
  std::vector<Kind> out;
  for (const auto& n : notices) out.push_back(n.kind);
  return out;
}

TEST(ServiceNotices, AnOpenedLinkSaysWhetherTheOpenerTookIt) {
  struct Case {
    const char* name;
    std::optional<bool> opener;  // none: only recorded, as in a run without a window
    const char* url;
    std::vector<Kind> told;
  } cases[] = {
      {"no opener", std::nullopt, "https://example.com/a", {}},
      {"opener starts", true, "https://example.com/a", {Kind::OpeningBrowser}},
      {"opener fails", false, "https://example.com/a", {Kind::NoBrowser}},
      {"refused address", true, "file:///etc/passwd", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hv::Services services;
    if (c.opener) services.setUrlOpener([answer = *c.opener](const std::string&) { return answer; });
    services.openUrl(c.url);
    const auto notices = services.takeNotices();
    EXPECT_EQ(kinds(notices), c.told);
    for (const auto& n : notices) EXPECT_EQ(n.detail, c.url);
    EXPECT_TRUE(services.takeNotices().empty()) << "taken once";
  }
}

TEST(ServiceNotices, AHandlerThatFailsSoonAfterStartingMeansNoBrowser) {
  struct Case {
    const char* program;
    bool started;
    std::vector<Kind> told;  // in the end
  } cases[] = {
      {"true", true, {Kind::OpeningBrowser}},
      {"false", true, {Kind::OpeningBrowser, Kind::NoBrowser}},  // xdg-open finding no browser exits 3
      {"harvona-no-such-opener", false, {Kind::NoBrowser}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    hv::Services services;
    services.setUrlOpener(hv::programUrlOpener(services, c.program));
    EXPECT_EQ(services.openUrl("https://example.com/help"), c.started);
    std::vector<hv::ServiceNotice> all;
    // Both ends are awaited: the notice of a failure, or the child reaped.
    ASSERT_TRUE(waitFor([&] {
      for (auto& n : services.takeNotices()) all.push_back(n);
      return all.size() >= c.told.size();
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // nothing more comes after
    for (auto& n : services.takeNotices()) all.push_back(n);
    EXPECT_EQ(kinds(all), c.told);
    for (const auto& n : all) EXPECT_EQ(n.detail, "https://example.com/help");
  }
}

// The handler may fail before the frame that started it gets on: the failure must
// still be the newest word, or the player is told a browser is coming.
TEST(ServiceNotices, AFailureBeforeTheStartIsToldStillComesLast) {
  hv::Services services;
  const hv::Services::UrlOpener failing = hv::programUrlOpener(services, "false");
  services.setUrlOpener([&](const std::string& url) {
    const bool started = failing(url);
    // As if this thread stalled until the handler had exited: wait for its word, then put it back.
    std::vector<hv::ServiceNotice> held;
    const bool told = waitFor([&] {
      for (auto& n : services.takeNotices()) held.push_back(n);
      return !held.empty() && held.back().kind == Kind::NoBrowser;
    });
    for (auto& n : held) services.notify(n);
    EXPECT_TRUE(told);
    return started;
  });
  EXPECT_TRUE(services.openUrl("https://example.com/help"));
  const auto notices = services.takeNotices();
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().kind, Kind::NoBrowser) << "the newest notice is what the toast shows";
  EXPECT_EQ(kinds(notices), (std::vector<Kind>{Kind::OpeningBrowser, Kind::NoBrowser}));
}

TEST(ServiceNotices, OnlyTheNewestWaitAndAFinishedServicesTakesNoMore) {
  std::function<void(hv::ServiceNotice)> late;
  {
    hv::Services services;
    for (size_t i = 0; i < hv::Services::kMaxNotices + 3; ++i)
      services.notify({Kind::OpeningBrowser, std::to_string(i)});
    const auto notices = services.takeNotices();
    ASSERT_EQ(notices.size(), hv::Services::kMaxNotices);
    EXPECT_EQ(notices.front().detail, "3");
    EXPECT_EQ(notices.back().detail, std::to_string(hv::Services::kMaxNotices + 2));
    late = services.notifier();
    late({Kind::NoBrowser, "kept"});
    EXPECT_EQ(services.takeNotices().size(), 1u);
  }
  late({Kind::NoBrowser, "after the services went"});  // a reaping thread's late word: nothing happens
}

}  // namespace
