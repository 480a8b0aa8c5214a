#pragma once
// A test that plays the real executable through its driver: a fresh data folder,
// the process, and the commands the end-to-end suites all use. Every command is
// expected to succeed; a failed one fails the test with the command and answer.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/driver_process.h"

namespace testing_support {

class DriverTest : public ::testing::Test {
protected:
  void SetUp() override { dataDir = makeTempDir(); }
  void TearDown() override {
    game.reset();
    std::filesystem::remove_all(dataDir);
  }
  // Starts (or starts again) the program on the same data folder; a game still
  // running is ended first, so two never share the saved progress.
  void launch(const std::vector<std::string>& extraArgs = {}) {
    game.reset();
    game = std::make_unique<DriverProcess>(dataDir, extraArgs);
  }

  nlohmann::json send(const nlohmann::json& c) {
    nlohmann::json a = game->send(c);
    EXPECT_EQ(a.value("ok", false), true) << c.dump() << " -> " << a.dump();
    return a;
  }
  nlohmann::json step(double seconds) { return send({{"cmd", "step"}, {"seconds", seconds}}); }
  void click(const std::string& path) { send({{"cmd", "click"}, {"path", path}}); }
  bool active(const std::string& path) { return send({{"cmd", "active"}, {"path", path}})["activeInHierarchy"]; }
  nlohmann::json get(const std::string& path, const std::string& component, const std::string& field) {
    return send({{"cmd", "get"}, {"path", path}, {"component", component}, {"field", field}})["value"];
  }
  void set(const std::string& path, const std::string& component, const std::string& field,
           const nlohmann::json& value) {
    send({{"cmd", "set"}, {"path", path}, {"component", component}, {"field", field}, {"value", value}});
  }
  void hold(const std::string& key, bool down) { send({{"cmd", "hold"}, {"key", key}, {"down", down}}); }
  // Steps game time in slices until `done` holds; false once `limit` seconds of
  // game time have passed without it.
  template <class F>
  bool stepUntil(F done, double limit, double slice = 0.05) {
    for (double t = 0; t < limit; t += slice) {
      if (done()) return true;
      step(slice);
    }
    return done();
  }
  nlohmann::json position(const std::string& path) { return get(path, "Transform", "position"); }
  // Walks the farmer with a held key until the door button shows (or hides).
  bool walkUntilDoorButton(const std::string& key, bool shown, double slice = 0.05) {
    hold(key, true);
    const bool ok = stepUntil([&] { return active("Canvas/DoorButton") == shown; }, 8.0, slice);
    hold(key, false);
    return ok;
  }
  // Waits for the level's objective to be ready to confirm, then confirms it.
  void confirmObjective(double limit, double slice = 0.05) {
    ASSERT_TRUE(stepUntil([&] { return get("Canvas/Objective/Ok", "Button", "interactable").get<bool>(); }, limit, slice));
    click("Canvas/Objective/Ok");
  }
  nlohmann::json pref(const std::string& key) { return send({{"cmd", "pref"}, {"key", key}})["value"]; }
  std::string scene() { return send({{"cmd", "scene"}})["scene"]; }
  // Steps a frame at a time until the scene is `name`: asynchronous loads build on
  // a worker thread in real time, so the wait is bounded by a generous deadline of
  // real time, never by a count of frames.
  bool stepUntilScene(const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (scene() != name) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      step(1.0 / 60);
    }
    return true;
  }
  // The full-screen test ad in front, or null.
  nlohmann::json fullScreenAd() {
    const nlohmann::json answer = send({{"cmd", "ads"}});
    for (const auto& ad : answer["ads"])
      if (ad["fullScreen"].get<bool>()) return ad;
    return nullptr;
  }
  // Test ad `id` as the sandbox lists it, or null once it is gone.
  nlohmann::json adWithId(const nlohmann::json& id) {
    const nlohmann::json answer = send({{"cmd", "ads"}});
    for (const auto& ad : answer["ads"])
      if (ad["id"] == id) return ad;
    return nullptr;
  }
  // What the game asked of one sandbox network so far, for one operation.
  std::vector<nlohmann::json> sandboxRequests(const std::string& network, const std::string& op) {
    std::vector<nlohmann::json> out;
    const nlohmann::json answer = send({{"cmd", "sandbox"}});
    for (const auto& r : answer["requests"])
      if (r["network"] == network && r["op"] == op) out.push_back(r);
    return out;
  }
  // Every full-screen test ad in front, as a player ends them: waits (the game
  // stands still meanwhile) for each one's close button, then closes it. False
  // when none shows.
  bool closeTestAd() {
    bool closed = false;
    for (nlohmann::json ad = fullScreenAd(); !ad.is_null(); ad = fullScreenAd()) {
      const auto id = ad["id"];
      auto closable = [&] {
        const nlohmann::json a = adWithId(id);
        return a.is_null() || a["closable"].get<bool>();  // gone by itself, or ready
      };
      if (!stepUntil(closable, 30.0, 0.25)) return false;
      game->send({{"cmd", "ad"}, {"id", id}, {"action", "close"}});
      step(0.05);
      closed = true;
    }
    return closed;
  }
  // Consent given, the main menu showing.
  void toMainMenu() {
    step(0.25);
    click("Canvas/PrivacyPanel/Accept");
    step(2.1);
    ASSERT_EQ(scene(), "Menu");
    ASSERT_TRUE(active("Canvas/MainMenuPanel"));
  }
  // From the privacy question to the off-road levels, closing the menu's interstitial.
  void toOffRoadLevels() {
    toMainMenu();
    click("Canvas/MainMenuPanel/Buttons/Play");
    step(0.1);
    closeTestAd();
    click("Canvas/GaragePanel/NextButton");
    step(0.1);
    click("Canvas/MissionSelectionPanel/Modes/OffRoad");
    step(0.1);
    ASSERT_TRUE(active("Canvas/MissionSelectionPanel/OffRoadLevels"));
  }
  // Loads "GamePlay" for a level and tractor, as the mission selection would.
  // As the mission selection starts it: the mode of the level too, or a city level
  // would look for its route among the off-road ones.
  void startLevel(int level, int tractor) {
    send({{"cmd", "setpref"}, {"key", "Env"}, {"type", "int"}, {"value", level >= 15 ? 1 : 0}});
    send({{"cmd", "setpref"}, {"key", "SelectedVehicle"}, {"type", "int"}, {"value", tractor}});
    send({{"cmd", "static"}, {"name", "General.CurrentLevel"}, {"value", level}});
    send({{"cmd", "load"}, {"scene", "GamePlay"}});
    send({{"cmd", "step"}, {"frames", 2}});
    ASSERT_EQ(scene(), "GamePlay");
  }

  std::string dataDir;
  std::unique_ptr<DriverProcess> game;
};

}  // namespace testing_support
