#pragma once
// A menu scene for the main menu's tests: the MainMenuPanel template under a
// "Canvas" beside stand-in garage and mission panels, the "ClickSound" and
// "AudioSource" objects and the panel switch; optionally the ad controller
// and the start-up script.
#include <string>

#include <nlohmann/json.hpp>

namespace menu_scene {

struct Options {
  bool withAds = false;
  bool startsAds = true;  // with the ad controller: the start-up script the menu carries
};

inline nlohmann::json scene(Options o = {}) {
  using json = nlohmann::json;
  json objects = json::array();
  if (o.withAds) objects.push_back({{"name", "Ads"}, {"components", {{{"type", "Orvane.OrvaneAdsMediation"}}}}});
  if (o.withAds && o.startsAds) objects.push_back({{"name", "OrvaneAds"}, {"components", {{{"type", "Orvane.OrvaneAds"}}}}});
  objects.push_back({{"name", "ClickSound"}, {"components", {{{"type", "AudioSource"}, {"clip", "click"}}}}});
  objects.push_back({{"name", "AudioSource"},
                     {"components", {{{"type", "AudioSource"}, {"clip", "music"}, {"loop", true}, {"playOnAwake", true}}}}});
  // What the panel shows behind itself; the real farm is its own template.
  objects.push_back({{"name", "MenuBackdrop"}, {"active", false}});
  objects.push_back(
      {{"name", "Canvas"},
       {"components", {{{"type", "Canvas"}, {"renderMode", 1}}, {{"type", "UiRect"}}}},
       {"children",
        {{{"name", "MainMenuPanel"}, {"template", "MainMenuPanel"}, {"active", false}},
         {{"name", "GaragePanel"}, {"active", false}},
         {{"name", "MissionSelectionPanel"}, {"active", false}}}}});
  objects.push_back({{"name", "PanelSwitch"},
                     {"components",
                      {{{"type", "EnableRespectivePanel"},
                        {"MenuPanel", "Canvas/MainMenuPanel"},
                        {"GunSelectionPanel", "Canvas/GaragePanel"},
                        {"MissionSelectionPanel", "Canvas/MissionSelectionPanel"}}}}});
  return {{"objects", objects}};
}

inline std::string text(Options o = {}) { return scene(o).dump(); }

}  // namespace menu_scene
