// Saved progress's first-run seeding, the splash's consent decision and the
// menu's return panel, on the real scenes.
#include <gtest/gtest.h>

#include "engine/anim/animation_controller.h"
#include "engine/audio/audio_source.h"
#include "game/shell/pref_keys.h"
#include "game/shell/shell.h"
#include "support/test_world.h"

using harvona::EnableRespectivePanel;
namespace keys = harvona::keys;
using testing_support::TestWorld;

namespace {

// Loads the real menu over a store this test has not touched, so the values read below come from
// the load itself.
TEST(FirstRun, AFreshMenuSeedsExactlyTheFirstRunValues) {
  TestWorld w;
  ASSERT_TRUE(w->loadSceneNow("Menu"));
  auto& p = w->prefs();
  EXPECT_EQ(p.getInt(keys::kFirstTime), 1);
  EXPECT_EQ(p.getFloat(keys::kVolume), 1.0f);
  EXPECT_EQ(p.getFloat(keys::kMusic), 1.0f);
  EXPECT_EQ(p.getInt("tractorPrice_01"), 18000);
  EXPECT_EQ(p.getInt("tractorPrice_02"), 27000);
  EXPECT_EQ(p.getInt("tractorPrice_03"), 50000);
  // A lock flag of 0 means the level can be played and 1 means it is locked: of levels 0 to 24,
  // only 0 and 15 start open.
  for (int level = 0; level < 25; ++level)
    EXPECT_EQ(p.getInt("lvl_lockstate" + std::to_string(level)), (level == 0 || level == 15) ? 0 : 1) << level;
  // The last level is 24, so a key for 25 would be one write too many. It takes hasKey to see
  // this, because an absent flag also reads as 0.
  EXPECT_FALSE(p.hasKey("lvl_lockstate25"));
  // Seeding leaves the rest of the progress alone.
  for (const char* untouched : {"TotalScore", "SelectedVehicle", "Env", "Unlocked0", "Unlocked1", "GameRated"})
    EXPECT_FALSE(p.hasKey(untouched)) << untouched;
}

// Only a stored 1 counts as already seeded. The values 0, 2 and -1 show that the check is for
// exactly 1, not for a present key or a non-zero number.
TEST(FirstRun, AnyFirstTimeValueButOneReseedsAndKeepsCoinsAndTractors) {
  for (int stored : {0, 2, -1}) {
    TestWorld w;
    auto& p = w->prefs();
    p.setInt(keys::kFirstTime, stored);
    // Coins and the owned tractor must survive the reseeding. Level 7's open flag and the price of
    // 5 must not: they go back to 1 and 18000.
    p.setInt(keys::kTotalScore, 4321);
    p.setInt(keys::unlocked(2), 2);
    p.setInt(keys::levelLock(7), 0);
    p.setInt(keys::tractorPrice(1), 5);
    ASSERT_TRUE(w->loadSceneNow("Menu"));
    EXPECT_EQ(p.getInt(keys::levelLock(7)), 1) << stored;
    EXPECT_EQ(p.getInt(keys::tractorPrice(1)), 18000) << stored;
    EXPECT_EQ(p.getInt(keys::kTotalScore), 4321) << stored;
    EXPECT_EQ(p.getInt(keys::unlocked(2)), 2) << stored;
  }
}

TEST(FirstRun, ASeededStoreIsLeftAsItIs) {
  TestWorld w;
  auto& p = w->prefs();
  p.setInt(keys::kFirstTime, 1);
  p.setInt(keys::levelLock(7), 0);
  // Both this volume and the open level 7 differ from what seeding writes (1.0 and locked), so a
  // reseed would show in either.
  p.setFloat(keys::kVolume, 0.4f);
  ASSERT_TRUE(w->loadSceneNow("Menu"));
  EXPECT_EQ(p.getInt(keys::levelLock(7)), 0);
  EXPECT_EQ(p.getFloat(keys::kVolume), 0.4f);
  // An absent lock flag reads 0: playable.
  EXPECT_FALSE(p.hasKey(keys::levelLock(3)));
  EXPECT_EQ(p.getInt(keys::levelLock(3)), 0);
}

struct SplashCase {
  const char* name;
  int stored;  // -1: no key
  bool asksForConsent;
};

class SplashConsent : public ::testing::TestWithParam<SplashCase> {};

TEST_P(SplashConsent, DecidesFromTheStoredConsent) {
  const SplashCase& c = GetParam();
  TestWorld w;
  // A fresh case leaves the key out altogether instead of storing -1, which is only the table's
  // marker.
  if (c.stored >= 0) w->prefs().setInt(keys::kPrivacyOnce, c.stored);
  ASSERT_TRUE(w->loadSceneNow("Splash"));
  hv::SceneObject* panel = w->findPath("Canvas/PrivacyPanel");
  hv::SceneObject* loading = w->findPath("Canvas/LoadingAnim");
  ASSERT_TRUE(panel && loading);
  // Loading the splash writes a missing key as 0 but keeps a stored value as it is: 5 stays 5 and
  // is not turned into 1.
  EXPECT_TRUE(w->prefs().hasKey(keys::kPrivacyOnce));
  EXPECT_EQ(w->prefs().getInt(keys::kPrivacyOnce), c.stored < 0 ? 0 : c.stored);

  // Both objects belong to the splash scene, so they are looked at early, before the menu can
  // replace it.
  w.stepSeconds(0.3);
  EXPECT_EQ(panel->activeInHierarchy(), c.asksForConsent);
  EXPECT_EQ(loading->activeInHierarchy(), !c.asksForConsent);
  if (c.asksForConsent) {
    auto* anim = panel->getComponent<hv::AnimationController>();
    ASSERT_TRUE(anim);
    EXPECT_TRUE(anim->getBool("enablePanel"));
    EXPECT_FALSE(anim->getBool("disablePanel"));
  }
  // By 2.3 s in all, a start with consent has gone on to the menu unaided, while one without it
  // still waits for an answer.
  w.stepSeconds(2.0);
  EXPECT_EQ(w->currentSceneName(), c.asksForConsent ? "Splash" : "Menu");
}

INSTANTIATE_TEST_SUITE_P(Cases, SplashConsent,
                         ::testing::Values(SplashCase{"fresh", -1, true}, SplashCase{"stored0", 0, true},
                                           SplashCase{"given", 1, false}, SplashCase{"anyNonZero", 5, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The wait counts from Close, not from the scene's start: 0.25 s before it plus 0.45 s after it is
// 0.70 s, past the 0.5 s set here, and the splash is still up. The menu is there at 0.55 s after
// Close.
TEST(Splash, CloseHidesThePanelAtOnceAndLoadsTheMenuAfterItsTime) {
  TestWorld w;
  ASSERT_TRUE(w->loadSceneNow("Splash"));
  auto* splash = w->findPath("Splash")->getComponent<harvona::Splash>();
  ASSERT_TRUE(splash);
  splash->time = 0.5f;
  w.stepSeconds(0.25);
  hv::SceneObject* panel = w->findPath("Canvas/PrivacyPanel");
  ASSERT_TRUE(panel->activeInHierarchy());
  auto* anim = panel->getComponent<hv::AnimationController>();
  splash->Close();
  EXPECT_TRUE(anim->getBool("disablePanel"));
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(w->findPath("Canvas/LoadingAnim")->activeSelf());
  EXPECT_EQ(w->prefs().getInt(keys::kPrivacyOnce), 1);
  EXPECT_EQ(w->findPath("ClickSound")->getComponent<hv::AudioSource>()->playCount(), 1);
  w.stepSeconds(0.45);
  EXPECT_EQ(w->currentSceneName(), "Splash");
  w.stepSeconds(0.1);
  EXPECT_EQ(w->currentSceneName(), "Menu");
}

// Only 2 and 3 name a panel of their own; other numbers, such as 7 or -2, fall back to the main
// menu. The number is a static read while the scene loads, so it has to be set first.
TEST(MenuPanels, TheReturnPanelPicksThePanelShown) {
  struct Case {
    int num;
    const char* shown;
  };
  for (Case c : {Case{0, "MainMenuPanel"}, Case{1, "MainMenuPanel"}, Case{2, "GaragePanel"},
                 Case{3, "MissionSelectionPanel"}, Case{7, "MainMenuPanel"}, Case{-2, "MainMenuPanel"}}) {
    TestWorld w;
    EnableRespectivePanel::menuPanelNum = c.num;
    w->time.timeScale = 0.0f;  // a level left while paused
    ASSERT_TRUE(w->loadSceneNow("Menu"));
    EXPECT_EQ(w->time.timeScale, 1.0f);
    int activePanels = 0;
    for (const char* panel : {"MainMenuPanel", "GaragePanel", "MissionSelectionPanel"}) {
      bool on = w->findPath(std::string("Canvas/") + panel)->activeInHierarchy();
      activePanels += on;
      EXPECT_EQ(on, std::string(panel) == c.shown) << c.num << " " << panel;
    }
    EXPECT_EQ(activePanels, 1);
  }
  // The static outlives each world, and the loop's last case leaves -2 in it, so it is put back
  // for the tests that follow.
  EnableRespectivePanel::menuPanelNum = 0;
}

}  // namespace
