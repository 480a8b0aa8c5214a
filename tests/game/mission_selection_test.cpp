// The mission selection built from its template: locks from saved progress,
// modes and levels, play with the background load, the rewarded unlock and its
// subscription, leaving for the garage, the scrollbar hold and the connectivity
// check.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <functional>
#include <set>
#include <string>
#include <variant>

#include "engine/core/type_info.h"
#include "engine/services/web_request.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scrollbar.h"
#include "engine/ui/ui_system.h"
#include "game/selection/garage.h"
#include "game/selection/mission_selection.h"
#include "game/shell/pref_keys.h"
#include "game/shell/shell.h"
#include "selection_scene.h"
#include "support/load_gate.h"

using harvona::EnableRespectivePanel;
using harvona::General;
using harvona::MissionSelection;
using harvona::Orvane::OrvaneAdsMediation;
namespace keys = harvona::keys;

namespace {

const std::string kPanel = "MissionSelectionPanel";

// Levels 0 to 14 sit under the off-road list and 15 to 24 under the city list, and the button
// keeps the overall number: 17 gives MissionSelectionPanel/CityLevels/LevelList/Level17. Nothing
// here checks the range, so callers keep to 0..24.
std::string levelPath(int level) {
  return kPanel + (level < 15 ? "/OffRoadLevels" : "/CityLevels") + "/LevelList/Level" + std::to_string(level);
}

class Missions : public selection_scene::Fixture {
protected:
  // The flag goes straight to the base fixture; a derived fixture passes false to get a level
  // scene that fails to load.
  explicit Missions(bool gamePlayLoads = true) : Fixture(gamePlayLoads) {}

  // Null when the menu did not open, so each test asserts the pointer before using it. A test that
  // opens the screen again takes the new pointer and drops the old one.
  MissionSelection* openScreen() {
    if (!open(3)) return nullptr;
    return at(kPanel)->getComponent<MissionSelection>();
  }
  hv::SceneObject* level(int i) { return at(levelPath(i)); }
  // The look of a level button, from its own flags (its panel may be hidden).
  bool looksOpen(int i) {
    hv::SceneObject* b = level(i);
    // All three signs must agree: button enabled, lock icon off, rewarded button off. This is not
    // the opposite of looksLocked, so a button updated only halfway fails both checks.
    return b->getComponent<hv::Button>()->enabled() && !b->child(2)->activeSelf() &&
           !at(levelPath(i) + "/Rewarded")->activeSelf();
  }
  bool looksLocked(int i) {
    hv::SceneObject* b = level(i);
    return !b->getComponent<hv::Button>()->enabled() && b->child(2)->activeSelf() &&
           at(levelPath(i) + "/Rewarded")->activeSelf();
  }
  std::string coinText() { return at(kPanel + "/CoinBar/Coins")->getComponent<hv::Text>()->text; }
  // Steps frames (giving the loader thread time) until `done`.
  bool stepUntil(const std::function<bool()>& done) { return w.stepUntil(done); }
};

TEST_F(Missions, LocksComeFromSavedProgressAndAnAbsentKeyIsOpen) {
  auto& p = w->prefs();
  p.setInt(keys::kFirstTime, 1);
  // In a lock key 1 means locked and 0 open. Level 3 is left without a key at all, to show that
  // absence reads as open.
  for (int i = 0; i < 25; ++i)
    if (i != 3) p.setInt(keys::levelLock(i), 1);
  for (int i : {0, 7, 15}) p.setInt(keys::levelLock(i), 0);
  MissionSelection* ms = openScreen();
  ASSERT_TRUE(ms);
  EXPECT_EQ(MissionSelection::instance(), ms);
  const std::set<int> open = {0, 3, 7, 15};
  for (int i = 0; i < 25; ++i) {
    if (open.count(i))
      EXPECT_TRUE(looksOpen(i)) << i;
    else
      EXPECT_TRUE(looksLocked(i)) << i;
    // The highlight starts on level 0 alone, whatever the locks say: 3, 7 and 15 are open too and
    // stay plain.
    EXPECT_EQ(level(i)->child(0)->activeSelf(), i == 0) << "highlight " << i;
  }
  EXPECT_FALSE(p.hasKey(keys::levelLock(3)));  // reading it wrote nothing
  // The off-road mode is opened each time the screen is shown.
  EXPECT_EQ(p.getInt(keys::kOffroadOn), 1);
  EXPECT_TRUE(at(kPanel + "/Modes/OffRoad")->getComponent<hv::Button>()->interactable);
  EXPECT_FALSE(on(kPanel + "/Modes/OffRoad/Lock"));
  EXPECT_EQ(EnableRespectivePanel::menuPanelNum, 3);
  EXPECT_EQ(canvasMode(), 0);
  // The whole call list is compared, so the order counts as well: the banner is hidden before it
  // is shown again.
  EXPECT_EQ(adCalls(), (std::vector<std::string>{"HideBanner:-1", "ShowBanner:0"}));
}

TEST_F(Missions, ALockedLevelCannotBeSelected) {
  seedFirstRun();
  ASSERT_TRUE(openScreen());
  ASSERT_TRUE(click(kPanel + "/Modes/OffRoad"));
  // Set to something other than 4 before the press, so a selection that slipped through the lock
  // would show.
  General::CurrentLevel = 0;
  EXPECT_FALSE(click(levelPath(4)));
  EXPECT_EQ(General::CurrentLevel, 0);
  EXPECT_FALSE(on(kPanel + "/PlayButton"));
}

TEST_F(Missions, SelectingALevelMovesTheOneHighlightAndShowsPlay) {
  seedFirstRun();
  // The first run opens only 0 and 15, so level 3 has to be opened before its button can take a
  // press.
  w->prefs().setInt(keys::levelLock(3), 0);
  ASSERT_TRUE(openScreen());
  ASSERT_TRUE(click(kPanel + "/Modes/OffRoad"));
  EXPECT_EQ(w->prefs().getInt(keys::kEnv), 0);
  ASSERT_TRUE(click(levelPath(3)));
  EXPECT_EQ(General::CurrentLevel, 3);
  // Both lists are checked, the hidden one too, because activeSelf reads the object's own flag and
  // not its parents'.
  for (int i = 0; i < 25; ++i) EXPECT_EQ(level(i)->child(0)->activeSelf(), i == 3) << i;
  EXPECT_TRUE(on(kPanel + "/PlayButton"));
  // The level panels take turns.
  ASSERT_TRUE(click(kPanel + "/Modes/City"));
  EXPECT_EQ(w->prefs().getInt(keys::kEnv), 1);
  EXPECT_TRUE(on(kPanel + "/CityLevels"));
  EXPECT_FALSE(on(kPanel + "/OffRoadLevels"));
}

// Reads the loading bar after the frame's tasks ran and before the frame ends,
// when a finished load replaces the scene.
struct BarWatch : hv::System {
  // Checked on every frame before it is read: the system is added to the world before this is
  // assigned, and it stays there after the menu scene, bar included, has been replaced.
  hv::Ref<hv::Image> bar;
  // The highest fill seen is kept here because the bar itself can no longer be read once the level
  // scene is in.
  float fullest = 0.0f;
  void lateFrame(hv::World&) override {
    if (bar) fullest = std::max(fullest, bar->fillAmount());
  }
};

struct PlayCase {
  const char* name;
  int firstMode;  // the panel the level is chosen on
  int level;      // chosen by its button when 0..24, else written directly
  int finalMode;  // the panel showing when play is pressed
  bool plays;
};

class MissionPlay : public Missions, public ::testing::WithParamInterface<PlayCase> {
protected:
  // A member of the derived fixture is destroyed before the base fixture's members, so a build
  // still waiting here is released first, even when an assertion ends the test early.
  testing_support::LoadGate gate;  // opened before the world goes
};

TEST_P(MissionPlay, PlayStartsOnlyALevelOfTheShowingPanel) {
  const PlayCase& c = GetParam();
  seedFirstRun();
  w->prefs().setInt(keys::kTotalScore, 40);
  // Levels -1 and 25 have no button to open, so those cases skip the lock and write the selection
  // directly further down.
  if (c.level >= 0 && c.level < 25) w->prefs().setInt(keys::levelLock(c.level), 0);
  MissionSelection* ms = openScreen();
  ASSERT_TRUE(ms);
  ASSERT_TRUE(click(kPanel + (c.firstMode == 0 ? "/Modes/OffRoad" : "/Modes/City")));
  if (c.level >= 0 && c.level < 25)
    ASSERT_TRUE(click(levelPath(c.level)));
  else
    General::CurrentLevel = c.level;
  // Pressed even when it is the mode already showing, as in the offroadLevel case, so the press
  // must not lose the level just selected.
  ASSERT_TRUE(click(kPanel + (c.finalMode == 0 ? "/Modes/OffRoad" : "/Modes/City")));
  // Play shows exactly when it would start a level, now and in later frames.
  EXPECT_EQ(on(kPanel + "/PlayButton"), c.plays);
  // Looked at again after a frame, since a per-frame update could undo what the button press set.
  w.stepFrames(1);
  EXPECT_EQ(on(kPanel + "/PlayButton"), c.plays);
  const int clicksBefore = clicks();
  const size_t adsBefore = adCalls().size();
  // Called directly and not through the button: in the refused cases the button is hidden and
  // could not be pressed, yet the method must still refuse by itself.
  ms->Play();

  EXPECT_EQ(on(kPanel + "/Loading"), c.plays);
  EXPECT_EQ(ms->enabled(), !c.plays);
  EXPECT_EQ(clicks(), clicksBefore + (c.plays ? 1 : 0));
  using V = std::vector<std::string>;
  // A start shows the interstitial and then hides the banner. A refused press makes no ad call at
  // all.
  EXPECT_EQ(adCallsSince(adsBefore), c.plays ? V({"ShowInterstitialAd:0", "HideBanner:-1"}) : V());
  if (!c.plays) {
    // A few frames give a load started by mistake the chance to show itself.
    w.stepFrames(3);
    EXPECT_EQ(w->currentSceneName(), "Menu");
    return;
  }
  EXPECT_EQ(General::CurrentLevel, c.level);
  EXPECT_EQ(w->prefs().getInt(keys::kEnv), c.finalMode);
  // The coin label stops with the script; the bar fills while the level loads.
  // The build waits at the gate, so the menu is still there however fast the
  // worker thread would have been.
  w->prefs().setInt(keys::kTotalScore, 99);
  // The gated source goes in after Play but before the next frame, so this relies on the load
  // asking for its source in a later frame and not inside Play.
  w->setSceneSource(gate.source(content.tc.dir()));
  gate.close();
  w.stepFrames(1);
  // Without this wait the checks below could pass merely because the worker had not begun yet.
  ASSERT_TRUE(gate.waitUntilStarted(1));
  w.stepFrames(2);
  ASSERT_EQ(w->currentSceneName(), "Menu");
  // The balance is already 99, so a label still at 40 shows that its update has stopped.
  EXPECT_EQ(coinText(), "40");
  // The world takes ownership of the system; the reference stays usable for as long as the world
  // keeps it.
  auto& watch = static_cast<BarWatch&>(w->addSystem(std::make_unique<BarWatch>()));
  watch.bar = at(kPanel + "/Loading/Bar/Fill")->getComponent<hv::Image>();
  EXPECT_EQ(watch.bar->fillAmount(), 0.0f);
  gate.open();
  ASSERT_TRUE(stepUntil([&] { return w->currentSceneName() == "GamePlay"; }));
  // The bound is loose because the number of frames that see the progress depends on how fast the
  // worker thread runs.
  EXPECT_GT(watch.fullest, 0.5f);
  EXPECT_TRUE(w->findPath("LevelMarker"));
}

// Levels 14 and 15 are the two sides of the border between the panels, and -1 and 25 lie just
// outside the range. The two mixed cases pick a level on one panel and press play on the other.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissionPlay,
    ::testing::Values(PlayCase{"offroadLevel", 0, 3, 0, true}, PlayCase{"cityLevel", 1, 17, 1, true},
                      PlayCase{"cityLevelOnTheOffroadPanel", 1, 17, 0, false},
                      PlayCase{"offroadLevelOnTheCityPanel", 0, 3, 1, false},
                      PlayCase{"firstCityLevel", 1, 15, 1, true}, PlayCase{"lastOffroadLevel", 0, 14, 0, true},
                      PlayCase{"pastTheLastLevel", 1, 25, 1, false}, PlayCase{"negative", 0, -1, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Missions, TheLevelJustPlayedStaysSelectedUntilALevelIsPressed) {
  seedFirstRun();
  w->prefs().setInt(keys::levelLock(7), 0);
  General::CurrentLevel = 7;  // back from level 7
  MissionSelection* ms = openScreen();
  ASSERT_TRUE(ms);
  // The highlight and the selection differ here: level 0 is lit while CurrentLevel is still 7, and
  // Play goes by CurrentLevel.
  EXPECT_TRUE(level(0)->child(0)->activeSelf());
  EXPECT_FALSE(level(7)->child(0)->activeSelf());
  // Level 7 belongs to the off-road panel, and Play starts a level only when its own panel is
  // showing.
  ASSERT_TRUE(click(kPanel + "/Modes/OffRoad"));
  ms->Play();
  EXPECT_TRUE(on(kPanel + "/Loading"));
  EXPECT_EQ(General::CurrentLevel, 7);
}

// Which levels carry the won mark, from the locks and the saved wins.
struct WonCase {
  const char* name;
  std::vector<int> opened;  // beyond the first-run's 0 and 15
  std::vector<int> savedWins;
  // A level counts as won when it is open and either its win is saved or the level after it is
  // open. Two levels depend on the saved win alone: 14, because 15 is open from the start, and 24,
  // which has no level after it.
  std::vector<int> marked;
};

class WonMarks : public Missions, public ::testing::WithParamInterface<WonCase> {};

TEST_P(WonMarks, MarkWhatWasWonOnly) {
  const WonCase& c = GetParam();
  seedFirstRun();
  for (int level : c.opened) w->prefs().setInt(keys::levelLock(level), 0);
  for (int level : c.savedWins) w->prefs().setInt(keys::levelWon(level), 1);
  MissionSelection* ms = openScreen();
  ASSERT_TRUE(ms);
  for (int i = 0; i < 25; ++i) {
    const bool marked = std::find(c.marked.begin(), c.marked.end(), i) != c.marked.end();
    EXPECT_EQ(at(levelPath(i) + "/Won")->activeSelf(), marked) << i;
    // The mark on the button and the answer from isWon must agree for each level, not just be
    // right on average.
    EXPECT_EQ(ms->isWon(i), marked) << i;
  }
  EXPECT_FALSE(ms->isWon(-1));
  EXPECT_FALSE(ms->isWon(25));
}

// Traced for opened 13 and 14 with no saved wins: 13 is marked because 14 is open, 14 is not
// because only 15 follows it, and 12 is not because it is locked. With 24 opened alone, 23 stays
// unmarked for the same reason: it is locked itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, WonMarks,
    ::testing::Values(WonCase{"freshInstall", {}, {}, {}},
                      // 15 is open from the first run: it says nothing about 14.
                      WonCase{"lastOffroadByItsNextAlone", {13, 14}, {}, {13}},
                      WonCase{"lastOffroadSaved", {13, 14}, {14}, {13, 14}},
                      WonCase{"lastCitySaved", {16, 17, 18, 19, 20, 21, 22, 23, 24}, {24},
                              {15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
                      WonCase{"lastCityUnsaved", {24}, {}, {}},
                      // A saved win of a level still locked is a damaged save: no mark.
                      WonCase{"savedButLocked", {}, {5, 24}, {}},
                      WonCase{"savedWithItsNextLocked", {5}, {5}, {5}}),
    [](const auto& info) { return std::string(info.param.name); });

// Next after a win hands the screen a level: it opens on it, highlighted and
// selected, with Play showing; once.
TEST_F(Missions, AHandedOverLevelOpensSelectedWithPlay) {
  seedFirstRun();
  w->prefs().setInt(keys::levelLock(16), 0);
  // The level just won, so the check below can tell the handed-over 16 from a selection left as it
  // was.
  General::CurrentLevel = 15;
  General::PreselectedLevel = 16;
  ASSERT_TRUE(openScreen());
  // Back to -1, meaning nothing handed over, so the next opening of the screen starts plain.
  EXPECT_EQ(General::PreselectedLevel, -1);
  EXPECT_TRUE(on(kPanel + "/CityLevels"));
  EXPECT_FALSE(on(kPanel + "/OffRoadLevels"));
  EXPECT_EQ(w->prefs().getInt(keys::kEnv), 1);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(level(i)->child(0)->activeSelf(), i == 16) << i;
  EXPECT_EQ(General::CurrentLevel, 16);
  EXPECT_TRUE(on(kPanel + "/PlayButton"));
}

// A locked or made-up level handed over opens nothing: the screen is as ever.
TEST_F(Missions, AHandedOverLevelThatCannotBePlayedIsIgnored) {
  // 5 is still locked after the first run, 25 is one past the last level, and -7 is negative
  // without being the -1 that means none.
  for (int handed : {5, 25, -7}) {
    SCOPED_TRACE(handed);
    seedFirstRun();
    General::CurrentLevel = 0;
    General::PreselectedLevel = handed;
    ASSERT_TRUE(openScreen());
    // A refused level is used up as well, so it cannot come back at a later opening.
    EXPECT_EQ(General::PreselectedLevel, -1);
    EXPECT_FALSE(on(kPanel + "/OffRoadLevels"));
    EXPECT_FALSE(on(kPanel + "/CityLevels"));
    EXPECT_FALSE(on(kPanel + "/PlayButton"));
    EXPECT_EQ(General::CurrentLevel, 0);
    EXPECT_TRUE(level(0)->child(0)->activeSelf());
  }
}

TEST_F(Missions, PlayPressedTwiceLoadsOnce) {
  seedFirstRun();
  MissionSelection* ms = openScreen();
  ASSERT_TRUE(ms);
  ASSERT_TRUE(click(kPanel + "/Modes/OffRoad"));
  ASSERT_TRUE(click(levelPath(0)));
  const size_t adsBefore = adCalls().size();
  ms->Play();
  ms->Play();
  // One start makes two ad calls, the interstitial and the hidden banner; a second start would
  // bring the count to four.
  EXPECT_EQ(adCallsSince(adsBefore).size(), 2u);
}

class MissionsWithoutLevel : public Missions {
protected:
  MissionsWithoutLevel() : Missions(false) {}
};

TEST_F(MissionsWithoutLevel, AFailedLoadGivesTheScreenBack) {
  seedFirstRun();
  MissionSelection* ms = openScreen();
  ASSERT_TRUE(ms);
  ASSERT_TRUE(click(kPanel + "/Modes/OffRoad"));
  ASSERT_TRUE(click(levelPath(0)));
  ASSERT_TRUE(click(kPanel + "/PlayButton"));
  EXPECT_TRUE(on(kPanel + "/Loading"));
  // The failure comes back from the loader while frames run, so the test steps until the overlay
  // goes away instead of checking at once.
  ASSERT_TRUE(stepUntil([&] { return !on(kPanel + "/Loading"); }));
  // Play had disabled the script, so a failed load has to enable it again or the screen would stay
  // dead.
  EXPECT_TRUE(ms->isActiveAndEnabled());
  EXPECT_EQ(w->currentSceneName(), "Menu");
  EXPECT_TRUE(click(kPanel + "/PlayButton"));  // and play can be tried again
  EXPECT_TRUE(on(kPanel + "/Loading"));
}

TEST_F(Missions, ARewardedVideoUnlocksTheLevelItWasAskedForAtOnceAndForGood) {
  seedFirstRun();
  ASSERT_TRUE(openScreen());
  ASSERT_TRUE(click(kPanel + "/Modes/OffRoad"));
  ASSERT_TRUE(click(levelPath(7) + "/Rewarded"));
  EXPECT_EQ(MissionSelection::num, 7);
  // The same value is read through the registry of statics by its text name, which must stay in
  // step with the C++ member.
  EXPECT_EQ(*hv::Statics::global().findInt("MissionSelection.num"), 7);
  EXPECT_EQ(adCalls().back(), "ShowRewardedAd:0");
  EXPECT_TRUE(looksLocked(7));  // nothing before the video completes

  // The test plays the part of the ad network here: this call is what reports the finished video
  // to the screen's subscription.
  OrvaneAdsMediation::Instance()->OnAdCompleted();
  EXPECT_EQ(w->prefs().getInt(keys::levelLock(7)), 0);
  EXPECT_TRUE(looksOpen(7));
  EXPECT_TRUE(click(levelPath(7)));
  // Both neighbours and a city level stay locked, so exactly the requested level was opened.
  for (int i : {1, 6, 8, 16}) EXPECT_TRUE(looksLocked(i)) << i;

  // The next run of the menu finds it open.
  ASSERT_TRUE(openScreen());
  // The menu was built anew, so this state can only come from the saved lock and not from the
  // objects changed above.
  EXPECT_TRUE(looksOpen(7));
  EXPECT_TRUE(looksLocked(8));
}

TEST_F(Missions, ACompletionNothingWasAskedForUnlocksNothing) {
  seedFirstRun();
  w->prefs().setInt(keys::levelLock(0), 1);  // so an unlock of the initial pending level would show
  ASSERT_TRUE(openScreen());
  OrvaneAdsMediation::Instance()->OnAdCompleted();
  EXPECT_EQ(w->prefs().getInt(keys::levelLock(0)), 1);
  EXPECT_TRUE(looksLocked(0));
  // One video pays once: a second completion does not unlock the level again
  // after its flag was set back.
  ASSERT_TRUE(click(kPanel + "/Modes/OffRoad"));
  ASSERT_TRUE(click(levelPath(9) + "/Rewarded"));
  OrvaneAdsMediation::Instance()->OnAdCompleted();
  EXPECT_EQ(w->prefs().getInt(keys::levelLock(9)), 0);
  // Locked again by hand, so that a second payout for the same request would be visible as a 0.
  w->prefs().setInt(keys::levelLock(9), 1);
  OrvaneAdsMediation::Instance()->OnAdCompleted();
  EXPECT_EQ(w->prefs().getInt(keys::levelLock(9)), 1);
}

TEST_F(Missions, TheRewardSubscriptionLivesAsLongAsTheScreen) {
  seedFirstRun();
  MissionSelection* ms = openScreen();
  ASSERT_TRUE(ms);
  OrvaneAdsMediation* ads = OrvaneAdsMediation::Instance();
  ASSERT_TRUE(ads);
  // Exactly one: with two, each completion would be handled twice, and with none, no video would
  // pay.
  EXPECT_EQ(ads->OnRewardedAdCompleted.count(), 1u);
  // Shown again through the garage: still one subscription.
  ASSERT_TRUE(click(kPanel + "/BackButton"));
  ASSERT_TRUE(click("GaragePanel/NextButton"));
  EXPECT_TRUE(ms->isActiveAndEnabled());
  EXPECT_EQ(ads->OnRewardedAdCompleted.count(), 1u);
  ASSERT_TRUE(click(kPanel + "/Modes/OffRoad"));
  // Leaves a request for level 5 open across the scene change, so a subscription that outlived the
  // screen would unlock it at the completion below.
  ASSERT_TRUE(click(levelPath(5) + "/Rewarded"));

  // The level scene replaces the menu; the controller stays.
  ASSERT_TRUE(w->loadSceneNow("GamePlay"));
  // The same controller must still be there, or the zero count below would say nothing about
  // unsubscribing.
  ASSERT_EQ(OrvaneAdsMediation::Instance(), ads);
  EXPECT_EQ(ads->OnRewardedAdCompleted.count(), 0u);
  EXPECT_EQ(MissionSelection::instance(), nullptr);
  ads->OnAdCompleted();
  EXPECT_EQ(w->prefs().getInt(keys::levelLock(5)), 1);
}

TEST_F(Missions, BackButtonAndBackKeyReturnToTheGarageWithAnInterstitial) {
  // Both ways out have to give the same result, so each runs on a freshly seeded menu with the
  // same checks.
  for (bool key : {false, true}) {
    SCOPED_TRACE(key ? "back key" : "back button");
    seedFirstRun();
    MissionSelection* ms = openScreen();
    ASSERT_TRUE(ms);
    const size_t adsBefore = adCalls().size();
    if (key)
      pressBack();
    else
      ASSERT_TRUE(click(kPanel + "/BackButton"));
    EXPECT_EQ(clicks(), 1);
    EXPECT_FALSE(ms->enabled());
    EXPECT_FALSE(on(kPanel));
    EXPECT_TRUE(on("GaragePanel"));
    EXPECT_TRUE(at("GaragePanel")->getComponent<harvona::Garrage>()->isActiveAndEnabled());
    EXPECT_EQ(adCallsSince(adsBefore), std::vector<std::string>({"ShowInterstitialAd:0"}));
    // The canvas mode is 1 in the garage and 0 on this screen, so leaving has to switch it.
    EXPECT_EQ(canvasMode(), 1);
    EXPECT_EQ(EnableRespectivePanel::menuPanelNum, 2);
  }
}

TEST_F(Missions, PanelBackShowsTheGarageAndHidesNothingItself) {
  seedFirstRun();
  MissionSelection* ms = openScreen();
  ASSERT_TRUE(ms);
  ms->PanelBack();
  EXPECT_EQ(clicks(), 1);
  EXPECT_TRUE(on("GaragePanel"));
  EXPECT_TRUE(at("GaragePanel")->getComponent<harvona::Garrage>()->isActiveAndEnabled());
  // Unlike the back button, this method leaves the mission panel visible and the script enabled;
  // hiding them is up to the caller.
  EXPECT_TRUE(on(kPanel));
  EXPECT_TRUE(ms->enabled());
}

TEST_F(Missions, ALevelPanelsBackButtonClosesOnlyTheLevelList) {
  for (const char* mode : {"OffRoad", "City"}) {
    SCOPED_TRACE(mode);
    seedFirstRun();
    MissionSelection* ms = openScreen();
    ASSERT_TRUE(ms);
    const std::string panel = kPanel + "/" + mode + "Levels";
    ASSERT_TRUE(click(kPanel + "/Modes/" + mode));
    // Levels 0 and 15 are the ones the first run leaves open, one in each list.
    ASSERT_TRUE(click(levelPath(mode[0] == 'O' ? 0 : 15)));
    ASSERT_TRUE(on(kPanel + "/PlayButton"));
    const int clicksBefore = clicks();
    ASSERT_TRUE(click(panel + "/PanelBackButton"));
    EXPECT_EQ(clicks(), clicksBefore + 1);
    EXPECT_FALSE(on(panel));
    EXPECT_FALSE(on(kPanel + "/PlayButton"));
    EXPECT_TRUE(on(kPanel));
    EXPECT_TRUE(ms->enabled());
    EXPECT_FALSE(on("GaragePanel"));
    // The list opens again with its level still selected.
    ASSERT_TRUE(click(kPanel + "/Modes/" + mode));
    // Closing the list hid Play but kept the selection, so Play returns without another press on a
    // level.
    EXPECT_TRUE(on(kPanel + "/PlayButton"));
  }
}

TEST_F(Missions, TheCoinLabelFollowsTheBalanceEveryFrame) {
  seedFirstRun();
  w->prefs().setInt(keys::kTotalScore, 5);
  ASSERT_TRUE(openScreen());
  EXPECT_EQ(coinText(), "5");
  w->prefs().setInt(keys::kTotalScore, 2500);
  w.stepFrames(1);
  EXPECT_EQ(coinText(), "2500");
}

TEST_F(Missions, TheLevelListIsHeldAtItsStartOnlyAfterItsFirstOpening) {
  seedFirstRun();
  ASSERT_TRUE(openScreen());
  auto* sb = at(kPanel + "/OffRoadLevels/Scrollbar")->getComponent<hv::Scrollbar>();
  ASSERT_TRUE(sb);
  // Stands for a list scrolled away from its start, so that the reset on opening can be seen.
  sb->setValue(0.6f);
  ASSERT_TRUE(click(kPanel + "/Modes/OffRoad"));
  EXPECT_EQ(sb->value(), 0.0f);
  w.stepFrames(1);
  sb->setValue(0.6f);
  w.stepFrames(1);
  // On the first opening the value is forced back on later frames too, and not just at the moment
  // of the press.
  EXPECT_EQ(sb->value(), 0.0f);  // held
  // With the two frames above, this takes the time since the opening past the end of the hold.
  w.stepSeconds(0.12);
  sb->setValue(0.6f);
  w.stepFrames(2);
  EXPECT_EQ(sb->value(), 0.6f);  // let go
  // Opened again: back to the start once, then free at once.
  ASSERT_TRUE(click(kPanel + "/Modes/City"));
  ASSERT_TRUE(click(kPanel + "/Modes/OffRoad"));
  EXPECT_EQ(sb->value(), 0.0f);
  sb->setValue(0.3f);
  w.stepFrames(1);
  // A second hold would have pulled this back to 0, as it did after the first opening.
  EXPECT_EQ(sb->value(), 0.3f);
}

TEST_F(Missions, TheConnectivityCheckReportsWhetherTheCheckPageAnswered) {
  struct Case {
    const char* name;
    std::optional<hv::WebResult> answer;  // none: the tests' closed network
    bool online;
  };
  hv::WebResult ok;
  ok.ok = true;
  ok.status = 200;
  hv::WebResult notFound;
  notFound.status = 404;
  notFound.error = "HTTP 404";
  for (const Case& c : {Case{"closed network", std::nullopt, false}, Case{"answered", ok, true},
                        Case{"error status", notFound, false}}) {
    SCOPED_TRACE(c.name);
    seedFirstRun();
    MissionSelection* ms = openScreen();
    ASSERT_TRUE(ms);
    std::string asked;
    if (c.answer)
      hv::WebRequests::of(w.world()).setTransport([&asked, r = *c.answer](const std::string& url, float,
                                                                          const std::atomic<bool>&) {
        // The address is stored through a reference to a local, which is still alive because the
        // loop waits for the result before the round ends. The answer is captured by copy.
        asked = url;
        return r;
      });
    // Empty until the callback runs, which keeps "no answer yet" apart from an answer of false.
    std::optional<bool> result;
    ms->startTask(ms->checkInternetConnection([&result](bool online) { result = online; }));
    ASSERT_TRUE(stepUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, c.online);
    if (c.answer) {
      EXPECT_EQ(asked, ms->connectivityCheckUrl);
    }
  }
}

TEST_F(Missions, TheConnectivityCheckIsFalseWhenNothingAnswers) {
  seedFirstRun();
  MissionSelection* ms = openScreen();
  ASSERT_TRUE(ms);
  EXPECT_FALSE(ms->connectivityCheckUrl.empty());  // a content setting
  // Puts the real network transport in place of the tests' closed one; the address below stays on
  // the local machine, so no outside network is needed.
  hv::WebRequests::of(w.world()).setTransport(hv::curlGet);
  ms->connectivityCheckUrl = "http://127.0.0.1:9/";  // the discard port: refused at once
  std::optional<bool> result;
  ms->startTask(ms->checkInternetConnection([&result](bool online) { result = online; }));
  ASSERT_TRUE(stepUntil([&] { return result.has_value(); }));
  EXPECT_FALSE(*result);
}

TEST_F(Missions, EveryButtonOnShowCanBeTapped) {
  seedFirstRun();
  // Gives each list a mix of open and locked levels, so level buttons and rewarded buttons both
  // come under the check.
  for (int i : {3, 14, 20}) w->prefs().setInt(keys::levelLock(i), 0);
  ASSERT_TRUE(openScreen());
  using V = std::vector<std::string>;
  EXPECT_EQ(unreachableButtons(kPanel), V());
  for (const char* mode : {"/Modes/OffRoad", "/Modes/City"}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(click(kPanel + mode));
    // The text "/Modes/" is seven characters long, so index 7 is the first letter of the mode: O
    // picks level 3 and C picks level 20.
    ASSERT_TRUE(click(levelPath(mode[7] == 'O' ? 3 : 20)));
    ASSERT_TRUE(on(kPanel + "/PlayButton"));
    EXPECT_EQ(unreachableButtons(kPanel), V());
  }
  // The loading overlay takes every press.
  ASSERT_TRUE(click(kPanel + "/PlayButton"));
  // Asks directly what lies on top at one point of a 1280 by 720 screen; the answer must be the
  // overlay and not something beneath it.
  EXPECT_EQ(hv::uiHitTest(w.world(), {1130, 52}, {1280, 720}).target, at(kPanel + "/Loading"));
}

// What the screen's code leaves to its content.
TEST(MissionSelectionContent, LevelButtonsAreAuthoredLockedAndBoundToTheirLevel) {
  // The statics outlive any one world, so they are cleared before this scene is built and again at
  // the end, for the sake of the tests around it.
  selection_scene::resetStatics();
  selection_scene::Content content;
  testing_support::TestWorld w(content.tc.dir());
  // The screen's own code would change these flags when shown; kept unshown, the objects still
  // have the values the scene gave them.
  EnableRespectivePanel::menuPanelNum = 1;  // built, never shown
  ASSERT_TRUE(w.loadText(selection_scene::scene().dump(), "Menu"));
  auto* ms = w->findPath("Canvas/" + kPanel)->getComponent<MissionSelection>();
  ASSERT_TRUE(ms);
  ASSERT_EQ(ms->panels.size(), 2u);
  ASSERT_EQ(ms->Buttons.size(), 25u);
  ASSERT_EQ(ms->rewardedBtns.size(), 25u);
  for (int i = 0; i < 25; ++i) {
    SCOPED_TRACE(i);
    hv::SceneObject* b = ms->Buttons[static_cast<size_t>(i)].get();
    ASSERT_TRUE(b);
    // The code reaches the highlight and the lock icon by child index, 0 and 2, so the order of
    // the children is part of the contract.
    ASSERT_GE(b->childCount(), 3);
    EXPECT_FALSE(b->child(0)->activeSelf());  // highlight
    EXPECT_TRUE(b->child(2)->activeSelf());   // lock icon
    hv::SceneObject* panel = ms->panels[i < 15 ? 0 : 1].get();
    bool inPanel = false;
    // Climbs from the button to the root, so the button may sit at any depth inside its panel.
    for (hv::SceneObject* o = b; o; o = o->parent()) inPanel |= o == panel;
    EXPECT_TRUE(inPanel);
    auto* button = b->getComponent<hv::Button>();
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->enabled());
    // Exactly one binding, so a single press cannot select twice or call something else as well.
    ASSERT_EQ(button->onClick.size(), 1u);
    EXPECT_EQ(button->onClick[0].method, "LevelSelected");
    // std::get throws if the argument is not an int, so a wrongly typed binding fails the test
    // too.
    EXPECT_EQ(std::get<int>(button->onClick[0].arg), i);
    hv::SceneObject* r = ms->rewardedBtns[static_cast<size_t>(i)].get();
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->activeSelf());
    auto* rb = r->getComponent<hv::Button>();
    ASSERT_TRUE(rb && rb->onClick.size() == 1u);
    EXPECT_EQ(rb->onClick[0].method, "ShowConsoliRewarded");
    EXPECT_EQ(std::get<int>(rb->onClick[0].arg), i);
  }
  EXPECT_FALSE(ms->panels[0]->activeSelf());
  EXPECT_FALSE(ms->panels[1]->activeSelf());
  EXPECT_FALSE(ms->playBtn->activeSelf());
  EXPECT_FALSE(ms->loadingUI->activeSelf());
  EXPECT_EQ(ms->loadingBar->fillAmount(), 0.0f);
  selection_scene::resetStatics();
}

}  // namespace
