/*
 * Assembles a whole level scene as one JSON tree out of small builders for objects, numbered rows,
 * spawn points, buttons and texts. The controller entry refers to the other objects by
 * slash-separated paths, and every button names the controller's object as its target, so names,
 * nesting and paths have to change together. Counts are tied in the same way: levels,
 * environments, goals, scores and both spawn rows each have 25 entries, so one level index fits
 * them all.
 */
#include "level_fixture.h"

using nlohmann::json;

namespace level_fixture {

namespace {

// Empty arrays are left out, so a plain object carries its name and no components or children key.
// Callers that need such a key later have to create it.
json obj(const std::string& name, json components = json::array(), json children = json::array()) {
  json o = {{"name", name}};
  if (!components.empty()) o["components"] = components;
  if (!children.empty()) o["children"] = children;
  return o;
}

// Works on its own copy and marks just the outer object; children keep whatever flag they had.
json inactive(json o) {
  o["active"] = false;
  return o;
}

// Names run from 0 to n - 1: "Part" with 6 gives Part0 to Part5.
json numbered(const std::string& prefix, int n, bool active) {
  json out = json::array();
  for (int i = 0; i < n; ++i) {
    json o = obj(prefix + std::to_string(i));
    if (!active) o["active"] = false;
    out.push_back(o);
  }
  return out;
}

// Each point differs from its neighbours, so a test can tell from a pose which index was used: i =
// 3 gives x 30 and a turn of 21, i = 24 gives x 240 and a turn of 168.
json spawns(const std::string& prefix, float height) {
  json out = json::array();
  for (int i = 0; i < 25; ++i)
    out.push_back({{"name", prefix + std::to_string(i)},
                   {"position", {i * 10.0, height, 5.0}},
                   {"rotation", {0.0, i * 7.0, 0.0}}});
  return out;
}

// The click goes to the UIScript on the root object "Level", so that object has to keep its name.
json button(const std::string& name, const std::string& method, json arg = nullptr, bool active = true) {
  json binding = {{"target", "Level"}, {"component", "UIScript"}, {"method", method}};
  // Only a null argument is dropped; a 0 or false would still be written into the binding.
  if (!arg.is_null()) binding["arg"] = arg;
  json o = obj(name, {{{"type", "Button"}, {"onClick", {binding}}}});
  if (!active) o["active"] = false;
  return o;
}

json textObj(const std::string& name, const std::string& text) {
  return obj(name, {{{"type", "Text"}, {"text", text}}});
}

}  // namespace

json scene(bool withBodies) {
  json tractors = json::array();
  for (int t = 0; t < 4; ++t) {
    json children = numbered("Part", 6, false);
    // Renaming the first part makes the children Cab, Part1 to Part5 and then Loads at index 6.
    // Adding or moving a part shifts those positions.
    children[0]["name"] = "Cab";
    children.push_back(obj("Loads", json::array(), numbered("Load", 14, false)));
    json components = json::array();
    // Without bodies the array stays empty and obj writes no components key for the tractor.
    if (withBodies) components.push_back({{"type", "Body"}, {"mass", 1500.0}});
    json tractor = obj("Tractor" + std::to_string(t), components, children);
    tractor["active"] = false;
    tractors.push_back(tractor);
  }

  json objTexts = json::array();
  json scores = json::array();
  for (int i = 0; i < 25; ++i) {
    objTexts.push_back("Goal " + std::to_string(i));
    // Rising values make a wrong index visible: level 0 earns 100, level 24 earns 2500.
    scores.push_back(100 * (i + 1));
  }

  json stars = json::array(), emojis = json::array(), starObjs = json::array(), emojiObjs = json::array();
  for (int i = 0; i < 5; ++i) {
    // The five stars share one name, so the path needs an index. It counts among the siblings of
    // that name, not among all children: Star[0] is the popup's fourth child.
    stars.push_back("Canvas/RatePopup/Star[" + std::to_string(i) + "]");
    emojis.push_back("Canvas/RatePopup/Emoji[" + std::to_string(i) + "]");
    starObjs.push_back(inactive(obj("Star")));
    emojiObjs.push_back(inactive(obj("Emoji")));
  }
  json popupChildren = json::array({button("RateGroup", "Stars", 5), textObj("Response", "How was it?"),
                                    button("NoThanks", "NoThanks")});
  // Appended in index order behind the three fixed children, with the emojis after the stars.
  for (auto& s : starObjs) popupChildren.push_back(s);
  for (auto& e : emojiObjs) popupChildren.push_back(e);

  // All panels start inactive and only the pause button is left on. Buttons inside a panel carry
  // no flag of their own and are hidden through their parent.
  json canvas = obj(
      "Canvas", {{{"type", "Canvas"}}},
      {inactive(obj("FadeImage", {{{"type", "Image"}}})),
       inactive(obj("Objective", json::array(), {textObj("ObjText", "placeholder"), button("Ok", "BtnOk")})),
       inactive(obj("Pause", json::array(), {button("Resume", "Btn_Resume"), button("MainMenu", "Btn_MainMenu")})),
       inactive(obj("Success", json::array(), {textObj("Score", "0"), button("Next", "Btn_Next")})),
       inactive(obj("Failed", json::array(), {button("Restart", "Btn_Restart"), button("Garage", "VehicleSelection")})),
       inactive(obj("Settings", json::array(), {button("Back", "Settings_Back")})),
       inactive(obj("RatePopup", json::array(), popupChildren)),
       inactive(obj("LoadingBG", json::array(),
                    {obj("Bar", {{{"type", "Image"}, {"filled", true}, {"fillAmount", 0.0}}})})),
       button("PauseButton", "Btn_Paused")});

  // Every path here must match an object built above or in the root list below; renaming one side
  // alone leaves the reference without a target.
  json controller = {{"type", "UIScript"},
                     {"fade_image", "Canvas/FadeImage"},
                     {"walking_object", "Walking"},
                     {"tractorArr", {"Tractors/Tractor0", "Tractors/Tractor1", "Tractors/Tractor2", "Tractors/Tractor3"}},
                     {"farmer", "Farmer"},
                     {"LevelsParent", "Levels"},
                     {"posParent", "TractorSpawns"},
                     {"farmerPOSParent", "FarmerSpawns"},
                     {"objective", "Canvas/Objective"},
                     {"objText", "Canvas/Objective/ObjText"},
                     {"objTextArray", objTexts},
                     {"letterPause", 0.1},
                     {"btn_okay", "Canvas/Objective/Ok"},
                     {"scoreArray", scores},
                     {"loadingScreenBG", "Canvas/LoadingBG"},
                     {"loadingBar", "Canvas/LoadingBG/Bar"},
                     {"dia_pause", "Canvas/Pause"},
                     {"dia_success", "Canvas/Success"},
                     {"dia_failed", "Canvas/Failed"},
                     {"dia_settings", "Canvas/Settings"},
                     {"scoreText", "Canvas/Success/Score"},
                     {"rateUsPopup", "Canvas/RatePopup"},
                     {"rateGroup", "Canvas/RatePopup/RateGroup"},
                     {"stars", stars},
                     {"emojis", emojis},
                     {"rateUsResponse", "Canvas/RatePopup/Response"},
                     {"rateUrl", "https://example.com/rate"}};
  json envs = json::array();
  // Follows the names that numbered gives the children of Envs, Env0 to Env24.
  for (int i = 0; i < 25; ++i) envs.push_back("Envs/Env" + std::to_string(i));
  controller["envLevl"] = envs;

  json trolley = obj("StaticTrolley", json::array(), numbered("Variant", 10, false));
  trolley["tag"] = "static_trolly";

  // The root objects, whose names begin the controller's paths. Tractor spawns lie at height 1 and
  // farmer spawns at 0, so the two rows cannot be mistaken for each other. The last object holds
  // the controller next to an audio source of its own.
  return {{"objects",
           {obj("ClickSound", {{{"type", "AudioSource"}}}),
            obj("AudioSource", {{{"type", "AudioSource"}, {"loop", true}}}),
            obj("Walking"),
            obj("Farmer"),
            obj("Levels", json::array(), numbered("Level", 25, false)),
            obj("Envs", json::array(), numbered("Env", 25, false)),
            trolley,
            obj("TractorSpawns", json::array(), spawns("Spawn", 1.0f)),
            obj("FarmerSpawns", json::array(), spawns("FarmerSpawn", 0.0f)),
            obj("Tractors", json::array(), tractors),
            canvas,
            obj("Level", {controller, {{"type", "AudioSource"}}})}}};
}

}  // namespace level_fixture
