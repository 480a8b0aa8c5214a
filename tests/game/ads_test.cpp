// The ad placement surface: the checks of every show call, the hide-ads switch,
// the log filter, the rewarded events, and the ad configuration file.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <thread>

#include "ads_stand_ins.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_rect.h"
#include "game/ads/config/ad_sequence.h"
#include "game/ads/logs.h"
#include "game/ads/orvane_ads_mediation.h"
#include "support/test_world.h"

using harvona::Orvane::OrvaneAdsMediation;
using harvona::Orvane::Base::NetworkType;
using harvona::Orvane::Logger::Logs;
using harvona::Orvane::SO::AdSequence;
using testing_support::TestWorld;

namespace {

namespace fs = std::filesystem;

// Two placement entries: 0 with icon ads on, 1 with native ads on.
const char* kControllerScene =
    R"({"objects": [{"name": "Ads", "components": [{"type": "Orvane.OrvaneAdsMediation"}]}]})";

// Two entries make 0 and 1 the valid scene ids and 2 the first one out of range. The distinct icon
// size, 96 by 64, lets a test see that the size came from here.
const char* kTwoEntries = R"({
  "hideAds": false, "Init": "OnDemad", "logType": "Full",
  "_icon": "promo_icon", "_url": "https://example.com/promo",
  "sequence": [
    {"sceneName": "MainMenu", "iconAd": {"_enable": true, "_size": [96, 64]}},
    {"sceneName": "Paused", "nativeAd": {"_enable": true, "sequence": "Admob"}}
  ]
})";

// A resources folder of its own, removed afterwards.
class TempResources {
public:
  // Two random numbers go into the name so that test programs running side by side do not share a
  // folder.
  TempResources() {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("harvona-ads-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  // With an error code argument remove_all does not throw when a removal fails. That matters in a
  // destructor, where an escaping exception would end the program.
  ~TempResources() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }
  hv::Resources resources() const { return hv::Resources(dir_); }
  const fs::path& dir() const { return dir_; }

private:
  fs::path dir_;
};

class Ads : public ::testing::Test {
protected:
  // Tests edit the shared configuration in place through Instance(), so it is unloaded on both
  // sides to keep those edits from reaching the next test.
  void SetUp() override { AdSequence::Unload(); }
  void TearDown() override { AdSequence::Unload(); }

  // A scene holding only the controller, reading its configuration from `text`.
  OrvaneAdsMediation& start(const std::string& text = kTwoEntries) {
    // The order matters: the file must be written and the root set before the scene load creates
    // the controller, which reads its configuration then.
    res.write("Ad Sequence.json", text);
    w->resources.setRoot(res.dir());
    EXPECT_TRUE(w.loadText(kControllerScene));
    auto* m = OrvaneAdsMediation::Instance();
    if (!m) throw std::runtime_error("the scene created no controller");
    return *m;
  }

  TempResources res;
  TestWorld w;
};

std::vector<std::string> infos(const hv::LogCapture& log) {
  std::vector<std::string> out;
  for (const auto& l : log.lines())
    if (l.severity == hv::Severity::Info) out.push_back(l.text);
  return out;
}

// ---------------------------------------------------------------- the checks

struct ShowCall {
  const char* name;
  std::function<void(OrvaneAdsMediation&, int)> call;
};

// Object arguments are null throughout, so an accepted call must also cope with having nothing to
// draw on. Tests that run this table put the five show calls through the same check.
std::vector<ShowCall> showCalls() {
  return {
      {"ShowBanner", [](OrvaneAdsMediation& m, int id) { m.ShowBanner(id); }},
      {"ShowInterstitialAd", [](OrvaneAdsMediation& m, int id) { m.ShowInterstitialAd(id); }},
      {"ShowRewardedAd", [](OrvaneAdsMediation& m, int id) { m.ShowRewardedAd(id); }},
      {"ShowNativeAd",
       [](OrvaneAdsMediation& m, int id) { m.ShowNativeAd(id, nullptr, nullptr, nullptr, nullptr, nullptr); }},
      {"ShowIconAd", [](OrvaneAdsMediation& m, int id) { m.ShowIconAd(nullptr, id); }},
  };
}

struct CheckCase {
  const char* name;
  bool hideAds;
  bool initialised;
  int sceneId;
  std::vector<std::string> errors;  // exactly these lines, in order
};

TEST_F(Ads, EveryShowCallChecksHiddenThenInitialisedThenRange) {
  const std::string notInit = "Orvane is not Initialize. Call Initialize Method first";
  const std::string range = "Scene Id is out of range";
  // Hiding is checked first and stays silent, then initialisation, then the range. Scene id 9
  // without initialisation fails two checks, yet gives just the error of the earlier one; id 2 is
  // one past the last of the two entries.
  const std::vector<CheckCase> cases = {
      {"hidden beats everything", true, false, 9, {}},
      {"uninitialised beats the range", false, false, 9, {notInit}},
      {"uninitialised, valid id", false, false, 0, {notInit}},
      {"hidden, otherwise fine", true, true, 0, {}},
      {"one past the end", false, true, 2, {range}},
      {"negative", false, true, -1, {range}},
      {"far out", false, true, 5, {range}},
      {"valid", false, true, 1, {}},
  };
  OrvaneAdsMediation& m = start();
  for (const auto& c : cases)
    for (const auto& call : showCalls()) {
      AdSequence::Instance().hideAds = c.hideAds;
      // Initialisation is not undone within the test, so it happens at the first case that needs
      // it. Hidden ads block Initialize too, so the switch is lifted for that call and then put
      // back for the case.
      if (c.initialised && !m.isInitialized()) {
        AdSequence::Instance().hideAds = false;
        m.Initialize();
        AdSequence::Instance().hideAds = c.hideAds;
      }
      if (!c.initialised) {
        ASSERT_FALSE(m.isInitialized()) << "cases must list uninitialised ones first";
      }
      // Captured after the setup above, so the lines of Initialize do not count towards the case.
      hv::LogCapture log;
      call.call(m, c.sceneId);
      EXPECT_EQ(log.errors(), c.errors) << c.name << ": " << call.name;
      // Errors are never filtered; beside them only the networks' info lines of an accepted call.
      size_t notInfo = 0;
      for (const auto& l : log.lines()) notInfo += l.severity != hv::Severity::Info;
      EXPECT_EQ(notInfo, c.errors.size()) << c.name << ": " << call.name;
    }
}

TEST_F(Ads, TheNotInitialisedErrorIgnoresTheLogLevel) {
  OrvaneAdsMediation& m = start(R"({"Init": "OnDemad", "logType": "None", "sequence": [{}, {}]})");
  hv::LogCapture log;
  m.ShowInterstitialAd(0);
  m.LoadAds();
  // Each of the two refused calls gives its own error although the level is None. LoadAds makes
  // the same initialisation check as the show calls.
  EXPECT_EQ(log.errors(), std::vector<std::string>(2, OrvaneAdsMediation::kNotInitialized));
  m.Initialize();
  m.ShowBanner(7);
  EXPECT_EQ(log.errors().back(), "Scene Id is out of range");
}

TEST_F(Ads, OnlyAcceptedCallsMoveTheSceneId) {
  OrvaneAdsMediation& m = start();
  EXPECT_EQ(m.SceneId(), 0);
  m.ShowInterstitialAd(1);  // refused: not initialised yet
  EXPECT_EQ(m.SceneId(), 0);
  m.Initialize();
  m.ShowInterstitialAd(1);
  EXPECT_EQ(m.SceneId(), 1);
  m.ShowInterstitialAd(5);
  m.ShowBanner(-3);
  EXPECT_EQ(m.SceneId(), 1);
  for (const auto& call : showCalls()) {
    if (std::string(call.name) == "ShowNativeAd") continue;  // entry 0 has native ads off
    // Puts the id back to 1 before the call, since a move to 0 could not be seen if the id already
    // were 0.
    m.ShowRewardedAd(1);
    call.call(m, 0);
    EXPECT_EQ(m.SceneId(), 0) << call.name;
  }
  // A native request is accepted only where the entry has native ads on.
  m.ShowRewardedAd(1);
  m.ShowNativeAd(0, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(m.SceneId(), 1);
  m.ShowRewardedAd(0);
  m.ShowNativeAd(1, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(m.SceneId(), 1);
}

TEST_F(Ads, WithNoNetworkAnInitialisedControllerShowsNothingAndRaisesNothing) {
  // The classes are withdrawn before the controller initialises, because that is when adapters are
  // looked up by class name.
  ads_stand_ins::WithoutNetworks none;
  OrvaneAdsMediation& m = start();
  m.Initialize();
  int raised = 0;
  m.OnRewardedAdCompleted.add([&] { ++raised; });
  m.OnRewardedAdLoaded.add([&] { ++raised; });
  auto& panel = w->createObject("NativePanel");
  // The panel starts inactive, so a show that switched it on without an ad would be noticed.
  panel.setActive(false);
  hv::LogCapture log;
  m.LoadAds();
  m.ShowRewardedAd(0);
  m.ShowBanner(1);
  m.ShowNativeAd(1, &panel, nullptr, nullptr, nullptr, nullptr);
  m.HideBanner();
  m.HideNativeAd();
  w.stepFrames(3);
  // With no network to show a rewarded ad, neither event may fire: a completion here would report
  // an ad that nobody watched.
  EXPECT_EQ(raised, 0);
  EXPECT_FALSE(m.ShowingBanner());
  EXPECT_FALSE(panel.activeSelf());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(Ads, HidingBeforeAnyShowNeedsNoInitialisation) {
  OrvaneAdsMediation& m = start();
  ASSERT_FALSE(m.isInitialized());
  auto& icon = w->createObject("Icon");
  hv::LogCapture log;
  m.HideBanner();
  m.HideNativeAd();
  EXPECT_TRUE(log.lines().empty());
  // Hiding an icon switches its object off, which needs no network, so it works before Initialize.
  // A null object is accepted without a log line.
  m.HideIconAd(&icon);
  EXPECT_FALSE(icon.activeSelf());
  m.HideIconAd(nullptr);
  EXPECT_TRUE(log.lines().empty());
}

// ---------------------------------------------------------------- icon ads

TEST_F(Ads, AnIconAdShowsThePictureAtItsSizeAndOpensTheUrlOfTheMomentOnce) {
  OrvaneAdsMediation& m = start();
  m.Initialize();
  auto& icon = w->createObject("Icon");
  icon.addComponent<hv::Image>();
  icon.setActive(false);
  m.ShowIconAd(&icon, 0);
  m.ShowIconAd(&icon, 0);  // a second show must not add a second action
  ASSERT_TRUE(icon.activeSelf());
  EXPECT_EQ(icon.getComponent<hv::Image>()->sprite, "promo_icon");
  EXPECT_EQ(icon.getComponent<hv::UiRect>()->sizeDelta, glm::vec2(96, 64));
  // The test added no button itself; ShowIconAd did, and once for the two calls.
  auto* button = icon.getComponent<hv::Button>();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(icon.getComponents<hv::Button>().size(), 1u);
  // The address changes after the icon is shown, and the click must open the later one. So the
  // action reads the configuration when it is clicked and does not keep a copy from the show.
  AdSequence::Instance()._url = "https://example.com/later";
  ASSERT_TRUE(button->click());
  std::vector<std::string> opened;
  for (const auto& r : w->services.requests())
    if (r.kind == "openUrl") opened.push_back(r.detail);
  // A second action left by the repeated show would open the address twice and give two entries
  // here.
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/later"});
}

TEST_F(Ads, AnIconAdIsHiddenWhereItsPlacementHasNoneOrThereIsNoPicture) {
  OrvaneAdsMediation& m = start();
  m.Initialize();
  auto& icon = w->createObject("Icon");
  m.ShowIconAd(&icon, 1);  // entry 1: icon ads off
  EXPECT_FALSE(icon.activeSelf());
  // The request counts as accepted and moves the scene id, even though the entry has icon ads off
  // and the object was switched off.
  EXPECT_EQ(m.SceneId(), 1);
  icon.setActive(true);
  // An empty picture name turns the icon off in entry 0 as well, although its icon ads are
  // enabled, and no button is added in that case.
  AdSequence::Instance()._icon.clear();
  m.ShowIconAd(&icon, 0);
  EXPECT_FALSE(icon.activeSelf());
  EXPECT_EQ(icon.getComponent<hv::Button>(), nullptr);
}

// ---------------------------------------------------------------- hide-ads switch

TEST_F(Ads, WithAdsHiddenNothingHasAnyEffectOrStarts) {
  OrvaneAdsMediation& m = start(R"({"hideAds": true, "Init": "Auto", "logType": "Full",
      "_icon": "promo_icon", "sequence": [{"iconAd": {"_enable": true}}, {}]})");
  // Init is Auto, but hidden ads stop the automatic start just as they stop the explicit one
  // below.
  EXPECT_FALSE(m.isInitialized());
  int raised = 0;
  m.OnRewardedAdCompleted.add([&] { ++raised; });
  hv::LogCapture log;
  m.Initialize();
  EXPECT_EQ(infos(log), std::vector<std::string>{"Hide Ads are true. So, not initialization Orvane."});
  EXPECT_FALSE(m.isInitialized());
  log.clear();
  // None of these calls logs an error although the controller is not initialised: the hidden check
  // comes first and ends the call silently.
  for (const auto& call : showCalls()) call.call(m, 0);
  m.HideBanner();
  m.HideNativeAd();
  m.LoadAds();
  ASSERT_TRUE(w.loadText(R"({"objects": []})", "Next"));  // no preload after a scene load either
  w.stepFrames(2);
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(m.SceneId(), 0);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(Ads, WithAdsHiddenTheIconKeepsItsState) {
  OrvaneAdsMediation& m = start(R"({"hideAds": true, "Init": "OnDemad", "_icon": "promo_icon",
      "sequence": [{"iconAd": {"_enable": true}}]})");
  auto& shown = w->createObject("Shown");
  auto& off = w->createObject("Off");
  off.setActive(false);
  // With ads hidden, a hide request is ignored too: the object stays active, where the same call
  // with ads allowed would switch it off.
  m.HideIconAd(&shown);
  m.ShowIconAd(&off, 0);
  EXPECT_TRUE(shown.activeSelf());
  EXPECT_FALSE(off.activeSelf());
  EXPECT_EQ(off.getComponent<hv::Button>(), nullptr);
}

// ---------------------------------------------------------------- start-up and lifetime

TEST_F(Ads, AutoStartLogsConsentThenInitialisationOnlyAtFullLevel) {
  // Without Unload the second pass would reuse the log level read in the first. The world is local
  // to a pass, so its controller does not remain to make the next one a duplicate.
  for (const char* level : {"Full", "None"}) {
    AdSequence::Unload();
    hv::LogCapture log;
    TestWorld world;
    TempResources r;
    r.write("Ad Sequence.json", std::string(R"({"Init": "Auto", "logType": ")") + level +
                                    R"(", "consent": "Granted", "sequence": [{}, {}]})");
    world->resources.setRoot(r.dir());
    ASSERT_TRUE(world.loadText(kControllerScene));
    auto* m = OrvaneAdsMediation::Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->isInitialized());
    // The file says Granted, but the automatic start writes Default over it; Granted comes back
    // through the explicit call to GrantConsent below.
    EXPECT_EQ(AdSequence::Instance().consent, NetworkType::Consent::Default);
    // An empty entry's interstitial fail-over is key 0: AdMob.
    const std::vector<std::string> full = {"Consent Default", "InitializeAdNetworks Initialized",
                                           "Admob Interstitial Initialized", "InitializeAds Initialized",
                                           "Orvane Initialized"};
    // At None the start runs just the same, as the checks above show, and its info lines are what
    // is missing.
    EXPECT_EQ(infos(log), std::string(level) == "Full" ? full : std::vector<std::string>{}) << level;
    log.clear();
    m->Initialize();  // a second start is refused, at every log level
    EXPECT_EQ(log.errors().size(), 1u) << level;
    m->GrantConsent();
    EXPECT_EQ(AdSequence::Instance().consent, NetworkType::Consent::Granted);
    EXPECT_EQ(infos(log), std::string(level) == "Full" ? std::vector<std::string>{"Consent Granted"}
                                                       : std::vector<std::string>{})
        << level;
  }
}

TEST_F(Ads, ConsentOperationsRecordTheirValue) {
  OrvaneAdsMediation& m = start();
  hv::LogCapture log;
  m.RevokeConsent();
  EXPECT_EQ(AdSequence::Instance().consent, NetworkType::Consent::Revoked);
  m.GrantConsent();
  EXPECT_EQ(AdSequence::Instance().consent, NetworkType::Consent::Granted);
  m.DefaultConsent();
  EXPECT_EQ(AdSequence::Instance().consent, NetworkType::Consent::Default);
  // The values are recorded and logged before any initialisation, so a choice made early is
  // already in place when Initialize hands the consent to the adapters.
  EXPECT_EQ(infos(log), (std::vector<std::string>{"Consent Revoked", "Consent Granted", "Consent Default"}));
  EXPECT_FALSE(m.isInitialized());  // OnDemad: only Initialize starts it
}

TEST_F(Ads, TheControllerOutlivesSceneLoadsAndADuplicateRemovesItself) {
  EXPECT_EQ(OrvaneAdsMediation::Instance(), nullptr);
  OrvaneAdsMediation& m = start();
  m.Initialize();
  ASSERT_TRUE(w.loadText(R"({"objects": [{"name": "Other"}]})", "Other"));
  w.stepFrames(2);
  EXPECT_EQ(OrvaneAdsMediation::Instance(), &m);
  ASSERT_NE(w->find("Ads"), nullptr);

  // A scene carrying its own controller, as the menu scene would on a return.
  ASSERT_TRUE(w.loadText(R"({"objects": [{"name": "Ads2", "components": [{"type": "Orvane.OrvaneAdsMediation"}]}]})"));
  w.stepFrames(1);
  EXPECT_EQ(OrvaneAdsMediation::Instance(), &m);
  // The newcomer gives way: it removes its whole object, not just the component, and is gone by
  // the next frame.
  EXPECT_EQ(w->find("Ads2"), nullptr);
  EXPECT_NE(w->find("Ads"), nullptr);

  hv::LogCapture log;
  ASSERT_TRUE(w.loadText(R"({"objects": []})", "Third"));  // the scene-loaded preload runs quietly
  w.stepFrames(1);
  EXPECT_TRUE(log.errors().empty());

  w->destroy(*w->find("Ads"));
  w.stepFrames(1);
  EXPECT_EQ(OrvaneAdsMediation::Instance(), nullptr);
  // A subscription left behind would call into the destroyed controller during this load.
  ASSERT_TRUE(w.loadText(R"({"objects": []})", "Fourth"));  // its subscription went with it
}

TEST_F(Ads, MethodsCalledByNameAreRegistered) {
  OrvaneAdsMediation& m = start();
  // The names are looked up as strings, so renaming a method without its registration shows up
  // here and not at compile time.
  for (const char* name : {"ShowBanner", "HideBanner", "ShowInterstitialAd", "ShowRewardedAd", "HideNativeAd",
                           "HideIconAd", "GrantConsent", "RevokeConsent", "DefaultConsent", "Initialize", "LoadAds"})
    EXPECT_NE(m.type().method(name), nullptr) << name;
  EXPECT_EQ(hv::callMethod(m, "Initialize", {}), "");
  hv::LogCapture log;
  // The empty result says that the call was made, not that it was accepted: id 4 reaches the
  // method and is refused there, through the log.
  EXPECT_EQ(hv::callMethod(m, "ShowBanner", 4), "");
  EXPECT_EQ(log.errors(), std::vector<std::string>{"Scene Id is out of range"});
}

// ---------------------------------------------------------------- log filter

TEST_F(Ads, TheLogFilterWritesErrorsAlwaysAndTheRestOnlyAtFull) {
  struct Case {
    NetworkType::LogLevel level;
    Logs::Severity severity;
    bool written;
    hv::Severity as;
  };
  using L = NetworkType::LogLevel;
  using S = Logs::Severity;
  // At None errors pass and the other severities listed are dropped. Full adds warnings and info,
  // while Assert and Exception stay unwritten even there. The {} in the last column is a filler:
  // that field is read only when a line is expected.
  const std::vector<Case> cases = {
      {L::None, S::Error, true, hv::Severity::Error},      {L::None, S::Warning, false, {}},
      {L::None, S::Info, false, {}},                        {L::None, S::Assert, false, {}},
      {L::Full, S::Error, true, hv::Severity::Error},       {L::Full, S::Warning, true, hv::Severity::Warning},
      {L::Full, S::Info, true, hv::Severity::Info},         {L::Full, S::Assert, false, {}},
      {L::Full, S::Exception, false, {}},
  };
  start();
  for (const auto& c : cases) {
    AdSequence::Instance().logType = c.level;
    hv::LogCapture log;
    Logs::ShowLog("line", c.severity);
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), c.written ? 1u : 0u) << int(c.level) << " " << int(c.severity);
    if (c.written) {
      EXPECT_EQ(lines[0].severity, c.as);
    }
  }
}

// ---------------------------------------------------------------- events

TEST_F(Ads, ADestroyedSubscriberIsNeverCalled) {
  OrvaneAdsMediation& m = start();
  auto& screen = w->createObject("MissionScreen");
  auto& owner = screen.addComponent<hv::Image>();
  int calls = 0;
  // Adding with an owner ties the handler to that component, so destroying the object ends the
  // subscription without an explicit removal.
  m.OnRewardedAdCompleted.add(owner, [&] { ++calls; });
  m.OnAdCompleted();
  EXPECT_EQ(calls, 1);
  w->destroy(screen);
  w.stepFrames(1);
  m.OnAdCompleted();
  EXPECT_EQ(calls, 1);
  // The count falls to zero, so the dead handler is taken off the list and not merely skipped.
  EXPECT_EQ(m.OnRewardedAdCompleted.count(), 0u);
}

TEST_F(Ads, RewardedResultsFromAnotherThreadArriveOnTheMainLoop) {
  OrvaneAdsMediation& m = start();
  const auto mainThread = std::this_thread::get_id();
  std::vector<std::string> got;
  bool onMain = true;
  m.OnRewardedAdLoaded.add([&] {
    got.push_back("loaded");
    onMain = onMain && std::this_thread::get_id() == mainThread;
  });
  m.OnRewardedAdCompleted.add([&] {
    got.push_back("completed");
    onMain = onMain && std::this_thread::get_id() == mainThread;
  });
  // The raisers are made on the main thread and called from another: a call queues the event on
  // the dispatcher, and the handlers run in a later frame.
  auto loaded = m.OnRewardedAdLoaded.threadSafeRaiser(w->dispatcher);
  auto completed = m.OnRewardedAdCompleted.threadSafeRaiser(w->dispatcher);
  std::thread network([&] {
    loaded();
    completed();
  });
  // Joining makes sure both events are queued and puts the thread's work before the check that
  // nothing has been delivered yet.
  network.join();
  EXPECT_TRUE(got.empty());
  w.stepFrames(1);
  EXPECT_EQ(got, (std::vector<std::string>{"loaded", "completed"}));
  EXPECT_TRUE(onMain);

  // Posted before the controller goes: delivered in the frame it is destroyed.
  std::thread late([&] { completed(); });
  late.join();
  // The event already queued is delivered before the controller goes in this frame, taking the
  // count from 2 to 3, so a result that came in time is not lost.
  w->destroy(*w->find("Ads"));
  w.stepFrames(1);
  EXPECT_EQ(got.size(), 3u);
  ASSERT_EQ(OrvaneAdsMediation::Instance(), nullptr);
  // Posted after: nothing runs, nothing breaks.
  std::thread later([&] { completed(); });
  // The raiser outlives the controller that owned its event. Calling it now must do nothing, so it
  // cannot count on the event being alive.
  later.join();
  w.stepFrames(1);
  EXPECT_EQ(got.size(), 3u);
}

// ---------------------------------------------------------------- configuration file

TEST_F(Ads, TheShippedConfigurationHasTheMenuAndLevelPlacements) {
  w->resources.setRoot(testing_support::contentDir() + "/resources");
  AdSequence::BindResources(w->resources);
  hv::LogCapture log;
  const AdSequence& a = AdSequence::Instance();
  EXPECT_TRUE(AdSequence::Loaded());
  EXPECT_TRUE(log.errors().empty());
  EXPECT_FALSE(a.hideAds);
  ASSERT_EQ(a.sequence.size(), 2u);
  for (const auto& e : a.sequence) {
    EXPECT_FALSE(e.interstitial.sequence.empty());
    EXPECT_FALSE(e.rewarded.sequence.empty());
    EXPECT_FALSE(e.banner.sequence.empty());
  }
}

TEST(AdConfig, ReadsEveryFieldByNameOrNumber) {
  std::string error;
  auto a = AdSequence::Parse(R"({
    "consent": "Revoked", "hideAds": true, "Init": 1, "logType": "Full", "_icon": "i", "_url": "https://x.org",
    "sequence": [{
      "sceneName": "LevelFail",
      "interstitial": {"sequence": ["Vistal", 0, "OrvaneAds"], "failOver": "AudienceNetwork"},
      "rewarded": {"sequence": ["AudienceNetwork"], "failOver": 0},
      "banner": {"Enable": true, "BannerSize": "SmartBanner", "bannerPosition": "Bottom_Left",
                 "sequence": [], "failOver": "Vistal"},
      "nativeAd": {"_enable": true, "sequence": "Admob"},
      "iconAd": {"_enable": true, "_size": [10.5, 20]}
    }]
  })", error);
  ASSERT_TRUE(a) << error;
  using OD = harvona::Orvane::OrvaneAdsData;
  EXPECT_EQ(a->consent, NetworkType::Consent::Revoked);
  EXPECT_TRUE(a->hideAds);
  // The text gives Init as the number 1, which means OnDemad; numbers and names may also be mixed
  // in one list, as the 0 for AdMob below shows.
  EXPECT_EQ(a->Init, NetworkType::InitializiationType::OnDemad);
  EXPECT_EQ(a->logType, NetworkType::LogLevel::Full);
  EXPECT_EQ(a->_icon, "i");
  EXPECT_EQ(a->_url, "https://x.org");
  ASSERT_EQ(a->sequence.size(), 1u);
  const auto& e = a->sequence[0];
  EXPECT_EQ(e.sceneName, NetworkType::SceneName::LevelFail);
  EXPECT_EQ(e.interstitial.sequence, (std::vector<OD::InterstitialAdType>{OD::InterstitialAdType::Vistal,
                                                                          OD::InterstitialAdType::Admob,
                                                                          OD::InterstitialAdType::OrvaneAds}));
  EXPECT_EQ(e.interstitial.failOver, OD::InterstitialAdType::AudienceNetwork);
  EXPECT_EQ(static_cast<int>(e.rewarded.failOver), 0);  // no rewarded member: kept as a key all the same
  EXPECT_EQ(e.banner.BannerSize, NetworkType::BannerSize::SmartBanner);
  EXPECT_EQ(e.banner.bannerPosition, NetworkType::BannerPosition::Bottom_Left);
  EXPECT_TRUE(e.banner.sequence.empty());
  EXPECT_EQ(e.banner.failOver, OD::BannerAdType::Vistal);
  EXPECT_TRUE(e.nativeAd._enable);
  EXPECT_EQ(e.iconAd._size, glm::vec2(10.5f, 20.0f));

  // Absent keys keep the defaults of a new asset.
  auto empty = AdSequence::Parse("{}", error);
  ASSERT_TRUE(empty) << error;
  EXPECT_EQ(empty->consent, NetworkType::Consent::Default);
  EXPECT_FALSE(empty->hideAds);
  EXPECT_TRUE(empty->sequence.empty());
}

TEST(AdConfig, ABadFileSaysWhereAndWhy) {
  struct Case {
    const char* text;
    const char* mentions;
  };
  // Paths count array elements from 0, so sequence[1] is the second entry. A number must belong to
  // its enum: 6 is not a banner position, though 5 is. 99999999999 does not fit in 32 bits and
  // must be refused, not cut down to some other key.
  const std::vector<Case> cases = {
      {"{\"hideAds\": true,", "parse error"},
      {"[]", "expected an object"},
      {R"({"hideAd": true})", "hideAd: unknown key"},
      {R"({"hideAds": "yes"})", "hideAds: expected true or false"},
      {R"({"logType": "Verbose"})", "logType: 'Verbose' is not a LogLevel"},
      {R"({"consent": 7})", "consent: 7 is not a Consent"},
      {R"({"sequence": {}})", "sequence: expected an array"},
      {R"({"sequence": [{}, {"banner": {"bannerPosition": 6}}]})", "sequence[1].banner.bannerPosition: 6"},
      {R"({"sequence": [{"interstitial": {"sequence": ["Admob", "Unity"]}}]})",
       "sequence[0].interstitial.sequence[1]: 'Unity' is not a InterstitialAdType"},
      {R"({"sequence": [{"rewarded": {"failOver": 99999999999}}]})", "sequence[0].rewarded.failOver"},
      {R"({"sequence": [{"iconAd": {"_size": [1]}}]})", "sequence[0].iconAd._size: expected [width, height]"},
      {R"({"sequence": [3]})", "sequence[0]: expected an object"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(AdSequence::Parse(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.text << " -> " << error;
  }
}

TEST_F(Ads, AMissingOrBadFileGivesOneErrorAndLeavesAdsOff) {
  // The null pointer stands for no file at all; then come text cut off inside an array and valid
  // JSON with a number where a boolean belongs. The cast gives the list a single element type.
  for (const char* text : {static_cast<const char*>(nullptr), "{\"sequence\": [", "{\"hideAds\": 1}"}) {
    AdSequence::Unload();
    TempResources r;
    if (text) r.write("Ad Sequence.json", text);
    AdSequence::BindResources(r.resources());
    hv::LogCapture log;
    // A failed read still yields a usable object with hideAds set, so callers need no null check
    // and the show calls become silent no-ops.
    EXPECT_TRUE(AdSequence::Instance().hideAds);
    EXPECT_FALSE(AdSequence::Loaded());
    // Asking again must not log again: a failure is reported once until Unload.
    AdSequence::Instance();
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find("Ad Sequence"), std::string::npos) << log.errors()[0];
  }
}

TEST_F(Ads, WithoutItsConfigurationTheControllerStaysQuietAndOff) {
  hv::LogCapture log;
  w->resources.setRoot(res.dir());  // no file in it
  ASSERT_TRUE(w.loadText(kControllerScene));
  OrvaneAdsMediation* m = OrvaneAdsMediation::Instance();
  ASSERT_NE(m, nullptr);
  m->Initialize();
  for (const auto& call : showCalls()) call.call(*m, 0);
  EXPECT_FALSE(m->isInitialized());
  // The single error comes from reading the configuration. Initialize and the five show calls add
  // none, since the fallback has hideAds set and that is checked before initialisation.
  EXPECT_EQ(log.errors().size(), 1u);
}

TEST_F(Ads, TheConfigurationIsReadByItsNameAndSharedByEveryReader) {
  TempResources r;
  r.write("Ad Sequence.json", R"({"sequence": [{}, {}, {}]})");
  AdSequence::BindResources(r.resources());
  EXPECT_EQ(AdSequence::Instance().sequence.size(), 3u);
  // Edits are seen by every later reader; Unload reads the file again.
  AdSequence::Instance().consent = NetworkType::Consent::Granted;
  EXPECT_EQ(AdSequence::Instance().consent, NetworkType::Consent::Granted);
  AdSequence::Unload();
  // The file sets no consent, so reading it afresh gives Default: the Granted above lived in
  // memory and was not written back.
  EXPECT_EQ(AdSequence::Instance().consent, NetworkType::Consent::Default);
}

}  // namespace
