// The two volume bars of the main menu's settings panel and the level's settings
// dialog: steps and their ends, what is applied and saved every frame, the levels
// carried between the two screens, the first-run values, the hold-to-play button.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "game/shell/audio_settings.h"
#include "game/shell/main_menu.h"
#include "game/shell/pref_keys.h"
#include "game/shell/shell.h"
#include "menu_scene.h"
#include "support/test_world.h"

using harvona::EnableRespectivePanel;
using harvona::Main_Menu;
using harvona::Sensitivity;
using harvona::VolumeSettings;
namespace keys = harvona::keys;
using testing_support::TestWorld;

namespace {

// The level's settings dialog as the level scene holds it, closed at first.
const char* kLevelSettingsScene = R"({"objects": [
  {"name": "ClickSound", "components": [{"type": "AudioSource", "clip": "click"}]},
  {"name": "AudioSource", "components": [{"type": "AudioSource", "clip": "music", "loop": true, "playOnAwake": true}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "UiRect"}], "children": [
    {"name": "SettingsDialog", "active": false, "components": [
      {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1]},
      {"type": "Sensitivity", "soundB": "Canvas/SettingsDialog/SoundBar", "musicB": "Canvas/SettingsDialog/MusicBar"}],
     "children": [
      {"name": "SoundBar", "components": [{"type": "UiRect"}, {"type": "Image", "filled": true}]},
      {"name": "MusicBar", "components": [{"type": "UiRect"}, {"type": "Image", "filled": true}]}]}]}
]})";

int clicks(TestWorld& w) { return w->findPath("ClickSound")->getComponent<hv::AudioSource>()->playCount(); }

// Opens the level's settings dialog on a seeded store holding these levels.
Sensitivity* openLevelSettings(TestWorld& w, float volume, float music) {
  w->prefs().setInt(keys::kFirstTime, 1);
  w->prefs().setFloat(keys::kVolume, volume);
  w->prefs().setFloat(keys::kMusic, music);
  if (!w.loadText(kLevelSettingsScene, "GamePlay")) return nullptr;
  w->time.timeScale = 0.0f;  // opened from the pause dialog
  hv::SceneObject* dialog = w->findPath("Canvas/SettingsDialog");
  dialog->setActive(true);
  return dialog->getComponent<Sensitivity>();
}

// The main menu with its settings panel open, on a seeded store.
Main_Menu* openMenuSettings(TestWorld& w, float volume, float music) {
  w->prefs().setInt(keys::kFirstTime, 1);
  w->prefs().setFloat(keys::kVolume, volume);
  w->prefs().setFloat(keys::kMusic, music);
  EnableRespectivePanel::menuPanelNum = 0;
  if (!w.loadText(menu_scene::text(), "Menu")) return nullptr;
  w.stepFrames(1);
  auto* menu = w->findPath("Canvas/MainMenuPanel")->getComponent<Main_Menu>();
  menu->Settings();
  return menu;
}

struct StepCase {
  const char* name;
  bool sound;  // the sound bar, else the music bar
  bool down;
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class VolumeSteps : public ::testing::TestWithParam<std::tuple<bool, StepCase>> {};

// Five steps cross the whole bar and land exactly on the end; a sixth only clicks.
TEST_P(VolumeSteps, FiveStepsCrossTheBarAndASixthOnlyClicks) {
  const bool inMenu = std::get<0>(GetParam());
  const StepCase& c = std::get<1>(GetParam());
  TestWorld w;
  const float start = c.down ? 1.0f : 0.0f;
  VolumeSettings* s = inMenu ? static_cast<VolumeSettings*>(openMenuSettings(w, start, start))
                             : openLevelSettings(w, start, start);
  ASSERT_TRUE(s);
  hv::Image* bar = c.sound ? s->soundB.get() : s->musicB.get();
  hv::Image* other = c.sound ? s->musicB.get() : s->soundB.get();
  void (VolumeSettings::*handler)() = c.sound ? (c.down ? &VolumeSettings::DecSound : &VolumeSettings::IncSound)
                                              : (c.down ? &VolumeSettings::DecMusic : &VolumeSettings::IncMusic);
  auto press = [s, handler] { (s->*handler)(); };
  ASSERT_EQ(bar->fillAmount(), start);
  const int before = clicks(w);
  for (int i = 1; i <= 5; ++i) {
    press();
    EXPECT_NEAR(bar->fillAmount(), c.down ? 1.0f - 0.2f * i : 0.2f * i, 1e-5f) << i;
  }
  EXPECT_EQ(bar->fillAmount(), c.down ? 0.0f : 1.0f);
  press();
  EXPECT_EQ(bar->fillAmount(), c.down ? 0.0f : 1.0f);
  EXPECT_EQ(clicks(w), before + 6);
  EXPECT_EQ(other->fillAmount(), start);
  w.stepFrames(1);
  EXPECT_EQ(w->prefs().getFloat(c.sound ? keys::kVolume : keys::kMusic), c.down ? 0.0f : 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Bars, VolumeSteps,
    ::testing::Combine(::testing::Bool(),
                       ::testing::Values(StepCase{"SoundDown", true, true}, StepCase{"SoundUp", true, false},
                                         StepCase{"MusicDown", false, true}, StepCase{"MusicUp", false, false})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param) ? "Menu" : "Level") + std::get<1>(info.param).name;
    });

TEST(VolumeSteps, InBetweenLevelsAreStoredAsTheBarHoldsThem) {
  TestWorld w;
  Sensitivity* s = openLevelSettings(w, 1.0f, 1.0f);
  ASSERT_TRUE(s);
  for (int i = 0; i < 3; ++i) s->DecSound();
  const float held = s->soundB->fillAmount();
  EXPECT_NEAR(held, 0.4f, 1e-5f);
  w.stepFrames(1);
  EXPECT_EQ(w->prefs().getFloat(keys::kVolume), held);
  // A stored level off the step grid is stepped from where it is, not snapped.
  EXPECT_FLOAT_EQ(harvona::stepVolume(0.5f, 0.2f), 0.7f);
  EXPECT_EQ(harvona::stepVolume(0.9f, 0.2f), 1.0f);
  EXPECT_EQ(harvona::stepVolume(0.1f, -0.2f), 0.0f);
}

// What is heard: the music at the product of both levels; nothing at all with the sound bar at 0.
TEST(VolumeApplied, EveryFrameTheBarsDriveTheListenerAndTheMusic) {
  struct Case {
    float sound, music;
  };
  for (bool inMenu : {false, true}) {
    for (Case c : {Case{0.6f, 0.4f}, Case{0.0f, 1.0f}, Case{1.0f, 0.0f}, Case{0.2f, 0.8f}}) {
      TestWorld w;
      VolumeSettings* s = inMenu ? static_cast<VolumeSettings*>(openMenuSettings(w, 1.0f, 1.0f))
                                 : openLevelSettings(w, 1.0f, 1.0f);
      ASSERT_TRUE(s);
      auto* music = w->findPath("AudioSource")->getComponent<hv::AudioSource>();
      auto* click = w->findPath("ClickSound")->getComponent<hv::AudioSource>();
      EXPECT_EQ(s->music.get(), music);
      s->soundB->setFillAmount(c.sound);
      s->musicB->setFillAmount(c.music);
      w.stepFrames(1);
      EXPECT_EQ(w->listener.volume, c.sound) << inMenu;
      EXPECT_EQ(music->volume, c.music) << inMenu;
      EXPECT_FLOAT_EQ(music->effectiveVolume(), c.sound * c.music) << inMenu;
      EXPECT_FLOAT_EQ(click->effectiveVolume(), c.sound) << inMenu;
      EXPECT_EQ(w->prefs().getFloat(keys::kVolume), c.sound) << inMenu;
      EXPECT_EQ(w->prefs().getFloat(keys::kMusic), c.music) << inMenu;
    }
  }
}

TEST(VolumeApplied, AClosedDialogNeitherAppliesNorSaves) {
  TestWorld w;
  Sensitivity* s = openLevelSettings(w, 0.6f, 0.4f);
  ASSERT_TRUE(s);
  w.stepFrames(1);
  s->object().setActive(false);
  s->soundB->setFillAmount(0.2f);
  w->listener.volume = 0.8f;
  w.stepFrames(2);
  EXPECT_EQ(w->listener.volume, 0.8f);
  EXPECT_EQ(w->prefs().getFloat(keys::kVolume), 0.6f);
}

// Both screens share the store: a change in the level shows in the next main menu.
TEST(VolumeCarried, ALevelChangeShowsInTheNextMainMenu) {
  TestWorld w;
  Sensitivity* level = openLevelSettings(w, 1.0f, 1.0f);
  ASSERT_TRUE(level);
  level->DecSound();
  level->DecSound();
  for (int i = 0; i < 3; ++i) level->DecMusic();
  const float sound = level->soundB->fillAmount();
  const float music = level->musicB->fillAmount();
  w.stepFrames(1);

  EnableRespectivePanel::menuPanelNum = 1;
  ASSERT_TRUE(w.loadText(menu_scene::text(), "Menu"));
  auto* menu = w->findPath("Canvas/MainMenuPanel")->getComponent<Main_Menu>();
  w.stepFrames(1);
  EXPECT_EQ(menu->soundB->fillAmount(), sound);
  EXPECT_EQ(menu->musicB->fillAmount(), music);
  EXPECT_EQ(w->listener.volume, sound);
  EXPECT_EQ(w->findPath("AudioSource")->getComponent<hv::AudioSource>()->volume, music);

  // And back: a change in the menu shows in the next level's dialog.
  menu->IncSound();
  w.stepFrames(1);
  const float raised = menu->soundB->fillAmount();
  ASSERT_TRUE(w.loadText(kLevelSettingsScene, "GamePlay"));
  w->findPath("Canvas/SettingsDialog")->setActive(true);
  EXPECT_EQ(w->findPath("Canvas/SettingsDialog")->getComponent<Sensitivity>()->soundB->fillAmount(), raised);
  EnableRespectivePanel::menuPanelNum = 0;
}

// First start after consent: the main menu seeds the store during its activation,
// before its creation reads the levels, so both bars start full.
TEST(VolumeFirstRun, TheFirstMenuStartsWithBothBarsFull) {
  struct Case {
    const char* name;
    int firstTime;  // -1: fresh install
    float volume, music;
    float shownSound, shownMusic;
  };
  for (Case c : {Case{"fresh", -1, 0, 0, 1.0f, 1.0f}, Case{"reseeded", 2, 0.2f, 0.4f, 1.0f, 1.0f},
                 Case{"seeded", 1, 0.2f, 0.4f, 0.2f, 0.4f}}) {
    TestWorld w;
    if (c.firstTime >= 0) {
      w->prefs().setInt(keys::kFirstTime, c.firstTime);
      w->prefs().setFloat(keys::kVolume, c.volume);
      w->prefs().setFloat(keys::kMusic, c.music);
    }
    EnableRespectivePanel::menuPanelNum = 0;
    ASSERT_TRUE(w.loadText(menu_scene::text(), "Menu"));
    auto* menu = w->findPath("Canvas/MainMenuPanel")->getComponent<Main_Menu>();
    ASSERT_TRUE(menu && menu->isActiveAndEnabled()) << c.name;
    w.stepFrames(1);
    EXPECT_EQ(menu->soundB->fillAmount(), c.shownSound) << c.name;
    EXPECT_EQ(menu->musicB->fillAmount(), c.shownMusic) << c.name;
    EXPECT_EQ(w->listener.volume, c.shownSound) << c.name;
    EXPECT_EQ(w->prefs().getFloat(keys::kVolume), c.shownSound) << c.name;
    EXPECT_EQ(w->prefs().getFloat(keys::kMusic), c.shownMusic) << c.name;
  }
}

// Unseeded keys read 0: a settings dialog opened before any menu shows empty bars.
TEST(VolumeFirstRun, ADialogBeforeAnySeedingReadsZero) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(kLevelSettingsScene, "GamePlay"));
  w->findPath("Canvas/SettingsDialog")->setActive(true);
  auto* s = w->findPath("Canvas/SettingsDialog")->getComponent<Sensitivity>();
  EXPECT_EQ(s->soundB->fillAmount(), 0.0f);
  EXPECT_EQ(s->musicB->fillAmount(), 0.0f);
}

TEST(HoldSound, PlaysWhileTheButtonIsHeld) {
  TestWorld w;
  ASSERT_TRUE(openMenuSettings(w, 1.0f, 1.0f));
  hv::SceneObject* check = w->findPath("Canvas/MainMenuPanel/SettingsPanel/SoundCheck");
  auto* button = check->getComponent<hv::Button>();
  auto* source = check->getComponent<hv::AudioSource>();
  EXPECT_FALSE(source->isPlaying());
  ASSERT_TRUE(button->press());
  EXPECT_TRUE(source->isPlaying());
  w.stepFrames(3);
  EXPECT_TRUE(source->isPlaying());
  ASSERT_TRUE(button->release());
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->playCount(), 1);
}

}  // namespace
