#pragma once
// A menu scene for the garage's and the mission selection's tests, in a content
// folder of its own: the GaragePanel and MissionSelectionPanel templates under a
// "Canvas" beside a bare main menu panel, "ClickSound", "AudioSource", the panel
// switch and the ad controller, plus a one-object "GamePlay" scene to load.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/audio_source.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"
#include "game/ads/config/ad_sequence.h"
#include "game/ads/orvane_ads_mediation.h"
#include "game/selection/mission_selection.h"
#include "game/shell/shell.h"
#include "support/temp_content.h"
#include "support/test_world.h"

namespace selection_scene {

inline std::string repoTemplate(const std::string& name) {
  std::ifstream in(testing_support::contentDir() + "/templates/" + name + ".json");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline nlohmann::json scene() {
  using json = nlohmann::json;
  json objects = json::array();
  objects.push_back({{"name", "Ads"}, {"components", {{{"type", "Orvane.OrvaneAdsMediation"}}, {{"type", "Orvane.OrvaneAds"}}}}});
  objects.push_back({{"name", "ClickSound"}, {"components", {{{"type", "AudioSource"}, {"clip", "click"}}}}});
  objects.push_back({{"name", "AudioSource"}, {"components", {{{"type", "AudioSource"}, {"clip", "music"}}}}});
  objects.push_back({{"name", "Canvas"},
                     {"components", {{{"type", "Canvas"}}, {{"type", "UiRect"}}}},
                     {"children",
                      {{{"name", "MainMenuPanel"}, {"active", false}, {"components", {{{"type", "Main_Menu"}}}}},
                       {{"name", "GaragePanel"}, {"template", "GaragePanel"}, {"active", false}},
                       {{"name", "MissionSelectionPanel"}, {"template", "MissionSelectionPanel"}, {"active", false}}}}});
  objects.push_back({{"name", "PanelSwitch"},
                     {"components",
                      {{{"type", "EnableRespectivePanel"},
                        {"MenuPanel", "Canvas/MainMenuPanel"},
                        {"GunSelectionPanel", "Canvas/GaragePanel"},
                        {"MissionSelectionPanel", "Canvas/MissionSelectionPanel"}}}}});
  return {{"objects", objects}};
}

// The content folder; "GamePlay" can be made unloadable.
struct Content {
  explicit Content(bool gamePlayLoads = true) {
    tc.addTemplate("GaragePanel", repoTemplate("GaragePanel"));
    tc.addTemplate("MissionSelectionPanel", repoTemplate("MissionSelectionPanel"));
    if (gamePlayLoads)
      tc.addScene("GamePlay", R"({"objects": [{"name": "LevelMarker"}]})");
    else
      tc.listOnly("GamePlay");
  }
  testing_support::TempContent tc;
};

// Resets the statics that outlive a scene, before and after each test.
inline void resetStatics() {
  harvona::General::CurrentLevel = 0;
  harvona::General::PreselectedLevel = -1;
  harvona::EnableRespectivePanel::menuPanelNum = 0;
  harvona::MissionSelection::num = 0;
  harvona::MissionSelection::rewardPending = false;
  harvona::Orvane::SO::AdSequence::Unload();
}

class Fixture : public ::testing::Test {
protected:
  explicit Fixture(bool gamePlayLoads = true) : content(gamePlayLoads), w(content.tc.dir()) {
    w->resources.setRoot(testing_support::contentDir() + "/resources");
  }
  void SetUp() override { resetStatics(); }
  void TearDown() override { resetStatics(); }

  // Loads the menu scene opened on `panel` (2 garage, 3 mission selection) and
  // runs its first frame.
  bool open(int panel) {
    harvona::EnableRespectivePanel::menuPanelNum = panel;
    if (!w.loadText(scene().dump(), "Menu")) return false;
    w.stepFrames(1);
    return true;
  }

  hv::SceneObject* at(const std::string& path) {
    hv::SceneObject* o = w->findPath("Canvas/" + path);
    EXPECT_TRUE(o) << "no object at Canvas/" << path;
    return o;
  }
  bool on(const std::string& path) {
    hv::SceneObject* o = at(path);
    return o && o->activeInHierarchy();
  }
  // Presses the button as the player would: nothing happens if it cannot take the press.
  bool click(const std::string& path) {
    hv::SceneObject* o = at(path);
    auto* b = o ? o->getComponent<hv::Button>() : nullptr;
    EXPECT_TRUE(b) << path << " has no button";
    return b && b->click();
  }
  void pressBack() {
    w->input.tap(hv::Key::Escape);
    w.stepFrames(1);
  }
  int clicks() { return w->findPath("ClickSound")->getComponent<hv::AudioSource>()->playCount(); }
  int canvasMode() { return w->findPath("Canvas")->getComponent<hv::Canvas>()->renderMode; }
  std::vector<std::string> adCalls() {
    std::vector<std::string> out;
    if (auto* ads = harvona::Orvane::OrvaneAdsMediation::Instance())
      for (auto& r : ads->requests()) out.push_back(r.operation + ":" + std::to_string(r.sceneId));
    return out;
  }
  // The ad calls made since `from` calls had been made.
  std::vector<std::string> adCallsSince(size_t from) {
    auto all = adCalls();
    return std::vector<std::string>(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
  }
  // Buttons under `root` that could take a press but whose centre a tap does not
  // reach (something is drawn over them).
  std::vector<std::string> unreachableButtons(const std::string& root) {
    std::vector<std::string> out;
    const glm::vec2 screen(w->services.screenWidth(), w->services.screenHeight());
    for (hv::Button* b : at(root)->getComponentsInChildren<hv::Button>()) {
      if (!b->canReceive()) continue;
      auto* rect = b->object().getComponent<hv::UiRect>();
      const hv::Rect r = rect->screenRect(screen);
      const hv::UiHit hit = hv::uiHitTest(w.world(), {r.x + r.w / 2, r.y + r.h / 2}, screen);
      if (hit.handler != b) out.push_back(b->object().path());
    }
    return out;
  }
  void seedFirstRun() {
    auto& p = w->prefs();
    p.setInt("FirstTime", 1);
    p.setInt("tractorPrice_01", 18000);
    p.setInt("tractorPrice_02", 27000);
    p.setInt("tractorPrice_03", 50000);
    for (int level = 0; level < 25; ++level) p.setInt("lvl_lockstate" + std::to_string(level), 1);
    p.setInt("lvl_lockstate0", 0);
    p.setInt("lvl_lockstate15", 0);
  }

  Content content;
  testing_support::TestWorld w;
};

}  // namespace selection_scene
