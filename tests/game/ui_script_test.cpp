// The level controller on a small level scene: set-up per level and tractor, the
// typed objective, the outcome dialogs, the rating popup and the leaving buttons.

#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/reflect.h"
#include "engine/physics/body.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "game/ads/config/ad_sequence.h"
#include "game/ads/orvane_ads_mediation.h"
#include "game/level/ui_script.h"
#include "game/shell/pref_keys.h"
#include "game/shell/shell.h"
#include "level_fixture.h"
#include "support/load_gate.h"
#include "support/test_world.h"

using harvona::EnableRespectivePanel;
using harvona::General;
using harvona::UIScript;
using nlohmann::json;
namespace keys = harvona::keys;
using testing_support::TestWorld;

namespace {

// Keeps the bar's last fill: the frame that fills it to 0.9 is also the frame in
// which the next scene replaces it.
class FillWitness : public hv::Component {
  HV_TYPE(FillWitness, hv::Component)
public:
  // Static, so that the value is still there once the component and its scene are gone. It starts
  // at -1, which no fill reaches, to tell "never destroyed" from an empty bar.
  static float& last() {
    static float f = -1.0f;
    return f;
  }
  // Reads the Image on its own object, so the witness must be added to the bar itself.
  void onDestroy() override { last() = object().getComponent<hv::Image>()->fillAmount(); }
};

// The type record is built on the first call and shared by later ones.
const hv::TypeInfo& FillWitness::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<FillWitness>("FillWitness").build();
  return info;
}

// Holds one world for the tests that play a single level. Those that go through several cases
// build a fresh world for each, so that no saved value or running timer carries over from one case
// to the next.
class Level : public ::testing::Test {
protected:
  // The level and the vehicle are written before the load because the controller sets the scene up
  // from them while it is being created. No frame has run on return: a test that needs the first
  // one steps it itself. The controller pointer is good only until another scene replaces this
  // one.
  void start(int level, int vehicle, bool withBodies = true) {
    General::CurrentLevel = level;
    w->prefs().setInt(keys::kSelectedVehicle, vehicle);
    ASSERT_TRUE(w.loadText(level_fixture::text(withBodies), "GamePlay"));
    ui = UIScript::instance();
    ASSERT_NE(ui, nullptr);
  }
  // These statics outlive the world, so a test that left them changed would choose the level or
  // the menu panel of a later one.
  void TearDown() override {
    General::CurrentLevel = 0;
    EnableRespectivePanel::menuPanelNum = 0;
  }
  hv::SceneObject& at(const std::string& path) {
    hv::SceneObject* o = w->findPath(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }
  bool on(const std::string& path) { return at(path).activeInHierarchy(); }
  hv::Button& button(const std::string& path) { return *at(path).getComponent<hv::Button>(); }
  std::string text(const std::string& path) { return at(path).getComponent<hv::Text>()->text; }

  TestWorld w;
  UIScript* ui = nullptr;
};

TEST_F(Level, SetUpActivatesTheLevelAndPlacesTheChosenTractor) {
  struct Case {
    int level, vehicle;
    float raise;
  };
  // The raise goes with the tractor, not the level: tractor 3 stands 0.41 above its spawn point,
  // tractor 2 stands 0.53 above it, and tractors 0 and 1 stand right on it.
  for (Case c : {Case{12, 3, 0.41f}, Case{24, 0, 0.0f}, Case{3, 1, 0.0f}, Case{0, 2, 0.53f}}) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " tractor " + std::to_string(c.vehicle));
    TestWorld fresh;
    General::CurrentLevel = c.level;
    fresh->prefs().setInt(keys::kSelectedVehicle, c.vehicle);
    // Stored as 7 so that the 1 expected below can only have been written by the set-up.
    fresh->prefs().setInt(keys::kTutorialOffroad, 7);
    ASSERT_TRUE(fresh.loadText(level_fixture::text(), "GamePlay"));
    auto find = [&](const std::string& p) { return fresh->findPath(p); };
    const std::string L = std::to_string(c.level);
    for (int i = 0; i < 25; ++i) {
      EXPECT_EQ(find("Levels/Level" + std::to_string(i))->activeSelf(), i == c.level);
      EXPECT_EQ(find("Envs/Env" + std::to_string(i))->activeSelf(), i == c.level);
    }
    // The ten trolleys repeat every ten levels: level 12 shows child 2 and level 24 shows child 4.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(find("StaticTrolley")->child(i)->activeSelf(), i == c.level % 10);
    for (int t = 0; t < 4; ++t) {
      hv::SceneObject* tractor = find("Tractors/Tractor" + std::to_string(t));
      EXPECT_EQ(tractor->activeSelf(), t == c.vehicle);
      // Child 6 of a tractor holds 14 objects, of which the chosen tractor shows the one at level
      // % 10 + 4: level 12 gives 6, level 24 gives 8 and level 0 gives 4. The first four stay off,
      // as does the whole set on the other tractors. The order of these children is therefore part
      // of the scene's contract.
      for (int k = 0; k < 14; ++k)
        EXPECT_EQ(tractor->child(6)->child(k)->activeSelf(), t == c.vehicle && k == c.level % 10 + 4) << t << " " << k;
    }
    hv::SceneObject* tractor = find("Tractors/Tractor" + std::to_string(c.vehicle));
    hv::SceneObject* spawn = find("TractorSpawns/Spawn" + L);
    glm::vec3 expected = spawn->transform().localPosition() + glm::vec3(0, c.raise, 0);
    EXPECT_NEAR(glm::distance(tractor->transform().localPosition(), expected), 0.0f, 1e-5f);
    EXPECT_NEAR(tractor->transform().eulerAngles().y, spawn->transform().eulerAngles().y, 1e-3f);
    hv::SceneObject* farmerSpawn = find("FarmerSpawns/FarmerSpawn" + L);
    EXPECT_NEAR(glm::distance(find("Farmer")->transform().position(), farmerSpawn->transform().position()), 0.0f, 1e-5f);
    EXPECT_EQ(fresh->prefs().getInt(keys::kTutorialOffroad), 1);
    EXPECT_EQ(fresh->prefs().getInt(keys::kTutorialCity), 1);
    EXPECT_FALSE(find("Walking")->activeSelf());
    EXPECT_FALSE(find("Canvas/FadeImage")->activeSelf());
  }
}

// The two steps bracket the moment: the body is still free at 3.9 s and kinematic by 4.05 s.
TEST_F(Level, TheTractorIsFrozenFourSecondsAfterTheLevelIsCreated) {
  start(3, 1);
  auto* body = at("Tractors/Tractor1").getComponent<hv::Body>();
  ASSERT_TRUE(body);
  w.stepSeconds(3.9);
  EXPECT_FALSE(body->isKinematic());
  w.stepSeconds(0.15);
  EXPECT_TRUE(body->isKinematic());
}

// The reward is (level + 1) * 100, so level 7 pays 800. The text stays empty and Ok disabled until
// the objective is shown, even though the message is already known.
TEST_F(Level, StartTakesTheObjectiveAndTheRewardOfTheLevel) {
  start(7, 0);
  w.stepFrames(1);
  EXPECT_EQ(ui->score, 800);
  EXPECT_EQ(ui->message, "Goal 7");
  EXPECT_EQ(text("Canvas/Objective/ObjText"), "");
  EXPECT_FALSE(button("Canvas/Objective/Ok").interactable);
  EXPECT_FALSE(on("Canvas/LoadingBG"));
}

TEST_F(Level, TheObjectiveIsTypedLetterByLetterAndOkWaitsForTheLastPause) {
  start(7, 0);
  w.stepFrames(1);
  ui->ShowObjective();
  EXPECT_TRUE(on("Canvas/Objective"));
  // letterPause 0.1 s; "Goal 7" has six letters.
  EXPECT_EQ(text("Canvas/Objective/ObjText"), "G");
  w.stepSeconds(0.25);
  EXPECT_EQ(text("Canvas/Objective/ObjText"), "Goa");
  w.stepSeconds(0.3);
  EXPECT_EQ(text("Canvas/Objective/ObjText"), "Goal 7");
  EXPECT_FALSE(button("Canvas/Objective/Ok").interactable);
  w.stepSeconds(0.07);
  EXPECT_TRUE(button("Canvas/Objective/Ok").interactable);
  // One sound for each letter, the first included.
  EXPECT_EQ(at("Level").getComponent<hv::AudioSource>()->playCount(), 6);

  w->time.timeScale = 0.5f;  // BtnOk restores the time scale and the music
  at("AudioSource").getComponent<hv::AudioSource>()->setEnabled(false);
  // The click goes through the button instead of calling the method, so it also checks that Ok
  // takes a press and is wired to the controller.
  ASSERT_TRUE(button("Canvas/Objective/Ok").click());
  EXPECT_EQ(w->time.timeScale, 1.0f);
  EXPECT_FALSE(on("Canvas/Objective"));
  EXPECT_TRUE(at("AudioSource").getComponent<hv::AudioSource>()->enabled());
  EXPECT_EQ(at("ClickSound").getComponent<hv::AudioSource>()->playCount(), 1);
}

// With no letters there is no pause to wait for, so Ok is enabled inside the call; no frame is
// stepped before the check.
TEST_F(Level, AnEmptyObjectiveEnablesOkAtOnce) {
  start(7, 0);
  w.stepFrames(1);
  ui->message.clear();
  ui->ShowObjective();
  EXPECT_TRUE(button("Canvas/Objective/Ok").interactable);
}

// The score text is set at once, but the dialog, the coins and the next level's lock wait a
// second. Level 5 pays 600, which takes the total from 1200 to 1800.
TEST_F(Level, SuccessPaysOpensTheNextLevelAndStopsTimeOneSecondLater) {
  start(5, 0);
  w->prefs().setInt(keys::kTotalScore, 1200);
  // Locked beforehand, since an absent flag reads as 0 and would pass as opened.
  w->prefs().setInt(keys::levelLock(6), 1);
  w.stepFrames(1);
  ui->SuccessFunction();
  EXPECT_EQ(text("Canvas/Success/Score"), "600");
  w.stepSeconds(0.95);
  EXPECT_FALSE(on("Canvas/Success"));
  EXPECT_EQ(w->prefs().getInt(keys::kTotalScore), 1200);
  w.stepSeconds(0.1);
  EXPECT_TRUE(on("Canvas/Success"));
  EXPECT_EQ(w->prefs().getInt(keys::kTotalScore), 1800);
  EXPECT_EQ(w->prefs().getInt(keys::levelLock(6)), 0);
  EXPECT_EQ(w->time.timeScale, 0.0f);
  EXPECT_TRUE(w->listener.pause);
}

TEST_F(Level, OutcomeDialogsAskForAnInterstitialThenABannerOnTheLevelPlacement) {
  // The ad sequence is a static that outlives scenes, so it is dropped before the test and again
  // after it, to keep other tests' ad state apart from this one's.
  harvona::Orvane::SO::AdSequence::Unload();
  json scene = level_fixture::scene();
  // The ad objects are added to the scene before it is loaded, which is why this test loads by
  // itself instead of through start().
  scene["objects"].push_back({{"name", "Ads"}, {"components", {{{"type", "Orvane.OrvaneAdsMediation"}}, {{"type", "Orvane.OrvaneAds"}}}}});
  General::CurrentLevel = 2;
  ASSERT_TRUE(w.loadText(scene.dump(), "GamePlay"));
  auto* ads = harvona::Orvane::OrvaneAdsMediation::Instance();
  ASSERT_TRUE(ads && ads->isInitialized());
  w.stepFrames(1);
  // Turns each recorded request into "operation:sceneId", so that one comparison covers the calls,
  // their order and their placement.
  auto ops = [&] {
    std::vector<std::string> out;
    for (auto& r : ads->requests()) out.push_back(r.operation + ":" + std::to_string(r.sceneId));
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(ops(), V({"HideBanner:-1"}));  // the level's start
  UIScript::instance()->SuccessFunction();
  w.stepSeconds(1.05);
  EXPECT_EQ(ops(), V({"HideBanner:-1", "ShowInterstitialAd:1", "ShowBanner:1"}));
  EXPECT_EQ(ads->SceneId(), 1);
  harvona::Orvane::SO::AdSequence::Unload();
}

// Level 24 pays (24 + 1) * 100 = 2500 into an empty store. There is no level 25 to open, and
// hasKey is what shows that no flag was written for it.
TEST_F(Level, SuccessOnTheLastLevelPaysAndWritesNoLockFlag) {
  start(24, 0);
  w.stepFrames(1);
  ui->SuccessFunction();
  w.stepSeconds(1.05);
  EXPECT_EQ(w->prefs().getInt(keys::kTotalScore), 2500);
  EXPECT_FALSE(w->prefs().hasKey(keys::levelLock(25)));
}

// The failure dialog comes after half the success delay: closed at 0.45 s, open at 0.55 s. The
// total was never stored, so a missing key proves that not even a zero was written.
TEST_F(Level, FailureOpensItsDialogHalfASecondLaterAndPaysNothing) {
  start(5, 0);
  w->prefs().setInt(keys::levelLock(6), 1);
  w.stepFrames(1);
  ui->FailFunction();
  w.stepSeconds(0.45);
  EXPECT_FALSE(on("Canvas/Failed"));
  w.stepSeconds(0.1);
  EXPECT_TRUE(on("Canvas/Failed"));
  EXPECT_EQ(w->time.timeScale, 0.0f);
  EXPECT_TRUE(w->listener.pause);
  EXPECT_FALSE(w->prefs().hasKey(keys::kTotalScore));
  EXPECT_EQ(w->prefs().getInt(keys::levelLock(6)), 1);
}

TEST_F(Level, PauseAndResume) {
  start(2, 0);
  w.stepFrames(1);
  ASSERT_TRUE(button("Canvas/PauseButton").click());
  EXPECT_EQ(w->time.timeScale, 0.0f);
  EXPECT_TRUE(w->listener.pause);
  EXPECT_FALSE(at("AudioSource").getComponent<hv::AudioSource>()->enabled());
  EXPECT_TRUE(on("Canvas/Pause"));
  // A success reported while paused waits for the time to run again.
  ui->SuccessFunction();
  // The success delay runs on scaled time. Three seconds of frames at scale 0 use up none of it,
  // so after the resume the full second is still to go.
  w.stepSeconds(3.0);
  EXPECT_FALSE(on("Canvas/Success"));
  ASSERT_TRUE(button("Canvas/Pause/Resume").click());
  EXPECT_EQ(w->time.timeScale, 1.0f);
  EXPECT_FALSE(w->listener.pause);
  EXPECT_TRUE(at("AudioSource").getComponent<hv::AudioSource>()->enabled());
  EXPECT_FALSE(on("Canvas/Pause"));
  w.stepSeconds(1.05);
  EXPECT_TRUE(on("Canvas/Success"));
}

// Unlike the pause dialog, the settings leave the level running and audible, so going back has
// nothing to restore.
TEST_F(Level, SettingsChangeNeitherTimeNorAudio) {
  start(2, 0);
  w.stepFrames(1);
  ui->Btn_Settings();
  EXPECT_TRUE(on("Canvas/Settings"));
  EXPECT_EQ(w->time.timeScale, 1.0f);
  EXPECT_FALSE(w->listener.pause);
  ui->Settings_Back();
  EXPECT_FALSE(on("Canvas/Settings"));
}

TEST_F(Level, TheRatingPopupIsOfferedAfterEvenLevelsUntilRated) {
  struct Case {
    int level, rated;
    bool offered;
  };
  // Level 0 counts as even and gets the offer, 3 is odd and does not, and 4 gets it only while the
  // rated flag is unset.
  for (Case c : {Case{0, 0, true}, Case{4, 0, true}, Case{3, 0, false}, Case{4, 1, false}}) {
    TestWorld fresh;
    General::CurrentLevel = c.level;
    if (c.rated) fresh->prefs().setInt(keys::kGameRated, c.rated);
    ASSERT_TRUE(fresh.loadText(level_fixture::text(), "GamePlay"));
    UIScript::instance()->ShowRatePopup();
    EXPECT_EQ(fresh->findPath("Canvas/RatePopup")->activeSelf(), c.offered) << c.level << " " << c.rated;
  }
}

// The popup's children are addressed by index: 3 to 7 are the stars and 8 to 12 the emojis. Three
// stars light children 3, 4 and 5 but only the one emoji at 10. A rating that opens the store
// closes the popup after 0.5 s, a lower one after 1.25 s.
TEST_F(Level, StarsLightUpThankAndOpenTheStoreOnlyForFourOrMore) {
  struct Case {
    int stars;
    double hiddenAfter;
    bool opensStore;
  };
  for (Case c : {Case{1, 1.25, false}, Case{3, 1.25, false}, Case{4, 0.5, true}, Case{5, 0.5, true}}) {
    SCOPED_TRACE(c.stars);
    TestWorld fresh;
    General::CurrentLevel = 0;
    ASSERT_TRUE(fresh.loadText(level_fixture::text(), "GamePlay"));
    UIScript* u = UIScript::instance();
    u->ShowRatePopup();
    u->Stars(c.stars);
    // A single star sets the flag too, so a low rating also ends the offers.
    EXPECT_EQ(fresh->prefs().getInt(keys::kGameRated), 1);
    hv::SceneObject* popup = fresh->findPath("Canvas/RatePopup");
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(popup->child(3 + i)->activeSelf(), i < c.stars) << "star " << i;
      EXPECT_EQ(popup->child(8 + i)->activeSelf(), i == c.stars - 1) << "emoji " << i;
    }
    EXPECT_FALSE(fresh->findPath("Canvas/RatePopup/RateGroup")->activeSelf());
    EXPECT_EQ(fresh->findPath("Canvas/RatePopup/Response")->getComponent<hv::Text>()->text, "Thank You!");
    fresh.stepSeconds(c.hiddenAfter - 0.05);
    EXPECT_TRUE(popup->activeSelf());
    fresh.stepSeconds(0.1);
    EXPECT_FALSE(popup->activeSelf());
    // A further second goes by before counting, so that a request made after the popup has closed
    // is caught as well, wanted or not.
    fresh.stepSeconds(1.0);
    int opened = 0;
    for (auto& r : fresh->services.requests())
      if (r.kind == "openUrl") {
        ++opened;
        EXPECT_EQ(r.detail, "https://example.com/rate");
      }
    EXPECT_EQ(opened, c.opensStore ? 1 : 0);
  }
}

TEST_F(Level, LeavingButtonsShowTheOverlayFillTheBarAndOpenTheirPanel) {
  struct Case {
    const char* method;
    const char* scene;
    int panel;  // -1: not written
    float timeScaleAfter;
  };
  // Restart reloads the level and has no menu panel to choose, hence its -1.
  for (Case c : {Case{"Btn_MainMenu", "Menu", 1, 1.0f}, Case{"Btn_Next", "Menu", 3, 1.0f},
                 Case{"BtnLevels", "Menu", 3, 1.0f}, Case{"VehicleSelection", "Menu", 2, 1.0f},
                 Case{"Btn_Restart", "GamePlay", -1, 1.0f}}) {
    SCOPED_TRACE(c.method);
    TestWorld fresh;
    General::CurrentLevel = 1;
    // None of these methods sets 9, so a match with the expected panel can only come from the
    // call.
    EnableRespectivePanel::menuPanelNum = 9;
    ASSERT_TRUE(fresh.loadText(level_fixture::text(), "GamePlay"));
    fresh.stepFrames(1);
    UIScript* u = UIScript::instance();
    u->Dia_Failed();  // time stopped, audio paused
    // The method is called by its name through reflection; an empty string means that it was found
    // and run.
    std::string error = hv::callMethod(*u, c.method, {});
    ASSERT_EQ(error, "");
    EXPECT_TRUE(fresh->findPath("Canvas/LoadingBG")->activeSelf());
    EXPECT_FALSE(fresh->listener.pause);
    if (c.panel >= 0) {
      EXPECT_EQ(EnableRespectivePanel::menuPanelNum, c.panel);
    }
    hv::Image* bar = fresh->findPath("Canvas/LoadingBG/Bar")->getComponent<hv::Image>();
    bar->object().addComponent<FillWitness>();
    // The previous case's witness has left its value in the static; without this reset, a bar that
    // was never destroyed would pass on the old number.
    FillWitness::last() = -1.0f;
    float last = bar->fillAmount();
    // The load runs on a worker thread in real time; frames here are far quicker.
    EXPECT_TRUE(fresh.stepUntil([&] {
      // This test must come first: once the instance has changed, the old scene is gone and the
      // bar with it, so the lines below would read a destroyed object.
      if (UIScript::instance() != u) return true;
      // The fill may stand still between frames but must not go back.
      EXPECT_GE(bar->fillAmount(), last);
      EXPECT_LE(bar->fillAmount(), 1.0f);
      last = bar->fillAmount();
      return false;
    }));
    EXPECT_EQ(fresh->currentSceneName(), c.scene);
    // Activation was allowed in the frame that added the held 0.9 to the bar.
    EXPECT_GE(FillWitness::last(), 0.9f);
    EXPECT_LE(FillWitness::last(), 1.0f);
    if (std::string(c.scene) == "Menu") {
      EXPECT_EQ(fresh->time.timeScale, c.timeScaleAfter);
    }
  }
}

// Objects alive in the process beyond those of the world's scene and kept objects:
// what a load left behind.
long strayObjects(hv::World& world) {
  // The live count covers the whole process, so it also takes in objects that other worlds hold.
  // The result means something only when compared with an earlier reading, not with zero.
  long inWorld = 0;
  world.forEachObject([&](hv::SceneObject&) { ++inWorld; }, true);
  return hv::SceneObject::liveCount() - inWorld;
}

// Restart pressed again and again while the level reloads, then the main menu:
// one load in flight at a time, nothing built for a replaced one stays behind.
TEST_F(Level, ARestartStormLeavesOneLoadAndNoSceneBehind) {
  TestWorld fresh;
  testing_support::LoadGate gate;  // opened before `fresh` goes
  // Puts the gate between the loader and the content folder, so that the test decides when a scene
  // load may finish.
  fresh->setSceneSource(gate.source(testing_support::contentDir()));
  General::CurrentLevel = 1;
  ASSERT_TRUE(fresh.loadText(level_fixture::text(), "GamePlay"));
  fresh.stepFrames(1);
  // The baseline is read once the level has run its first frame and before a restart is asked for.
  const long stray = strayObjects(fresh.world());
  UIScript* u = UIScript::instance();
  gate.close();
  // With the gate closed no load can finish, so through all twelve rounds the old controller must
  // stay in place with a load pending. Each round pauses first, as a player opening the pause
  // dialog would.
  for (int i = 0; i < 12; ++i) {
    u->Btn_Paused();
    u->Btn_Restart();
    fresh.stepFrames(20);
    ASSERT_EQ(UIScript::instance(), u);
    ASSERT_NE(fresh->asyncLoadInFlight(), nullptr);
  }
  ASSERT_TRUE(gate.waitUntilStarted(1));
  EXPECT_EQ(gate.started(), 1);  // the rest wait for the worker, each replacing the last
  gate.open();
  // The instance may be null between two scenes, so the wait asks for one that exists and is not
  // the old one.
  ASSERT_TRUE(fresh.stepUntil([&] { return UIScript::instance() && UIScript::instance() != u; }));
  // Objects are counted only when the loader is idle, or a scene still being built would look like
  // a leftover.
  ASSERT_TRUE(fresh.stepUntil([&] { return !fresh->loaderBusy(); }));
  // Of the twelve requests, the first was already with the worker and the last was still waiting
  // when the gate opened. The ten between them were replaced before they started.
  EXPECT_EQ(gate.started(), 2);
  EXPECT_EQ(fresh->currentSceneName(), "GamePlay");
  EXPECT_EQ(fresh->asyncLoadInFlight(), nullptr);
  EXPECT_EQ(strayObjects(fresh.world()), stray);

  // The controller is fetched again because the old pointer died with the scene that was replaced.
  UIScript::instance()->Btn_MainMenu();
  ASSERT_TRUE(fresh.stepUntil([&] { return fresh->currentSceneName() == "Menu"; }));
  ASSERT_TRUE(fresh.stepUntil([&] { return !fresh->loaderBusy(); }));
  EXPECT_EQ(strayObjects(fresh.world()), stray);
}

}  // namespace
