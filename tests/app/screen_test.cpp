// Every screen of the real game as a player sees it: drawn (not one flat
// colour), every clickable button reached by a click where it is drawn, and the
// way from the splash into a level walked by clicking on screen positions only.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/png_file.h"
#include "support/driver_test.h"

using nlohmann::json;

namespace {

class Screens : public testing_support::DriverTest {
protected:
  void SetUp() override {
    // Frames without a display, also where one exists: the same route everywhere.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    DriverTest::SetUp();
    launch();
  }

  // Share of the frame taken by its most common colour.
  double largestColourShare() {
    const std::string file = dataDir + "/frame.png";
    send({{"cmd", "screenshot"}, {"file", file}});
    hv::Result<hv::RgbaImage> read = hv::readPng(file);
    EXPECT_TRUE(read.ok()) << file << ": " << read.error();
    if (!read || read->pixels.empty()) return 1.0;
    const hv::RgbaImage& image = *read;
    const uint8_t* pixels = image.pixels.data();
    std::map<uint32_t, int> counts;
    int most = 0;
    for (int i = 0; i < image.width * image.height; ++i) {
      uint32_t c = pixels[i * 4] | pixels[i * 4 + 1] << 8 | pixels[i * 4 + 2] << 16;
      most = std::max(most, ++counts[c]);
    }
    return static_cast<double>(most) / (image.width * image.height);
  }

  // The screen is drawn, and a click at each clickable button's drawn pixels
  // reaches that button. At least one button must be on show.
  void checkScreen(const std::string& name) {
    SCOPED_TRACE(name);
    EXPECT_LT(largestColourShare(), 0.9) << "the frame is (nearly) one flat colour";
    int checked = 0;
    const json buttons = send({{"cmd", "buttons"}})["buttons"];
    for (const auto& path : buttons) {
      json drawn = game->send({{"cmd", "drawn"}, {"path", path}});
      if (!drawn.value("ok", false)) continue;  // covered by a dialog, or without graphics
      json hit = send({{"cmd", "hit"}, {"x", drawn["x"]}, {"y", drawn["y"]}});
      EXPECT_EQ(hit["handler"], path) << "drawn at " << drawn["x"] << "," << drawn["y"] << ", hit " << hit.dump();
      ++checked;
    }
    EXPECT_GE(checked, 1) << "no button on show";
  }

  // A player's click on the label they read.
  void tapLabel(const std::string& label) {
    json drawn = send({{"cmd", "drawn"}, {"text", label}});
    ASSERT_TRUE(drawn.value("ok", false)) << label;
    json hit = send({{"cmd", "tap"}, {"x", drawn["x"]}, {"y", drawn["y"]}});
    EXPECT_TRUE(hit.value("handled", false)) << label << " -> " << hit.dump();
  }

  // The implement button covers no other control and stays off the middle of the
  // view, where the tractor and its implement are drawn.
  void checkImplementButtonHidesNothing() {
    const std::string mine = "Canvas/HUD/ImplementButtons/BtnDown";
    const json at = send({{"cmd", "where"}, {"path", mine}});
    ASSERT_TRUE(at.value("ok", false)) << at.dump();
    const double w = at["width"], h = at["height"], x = at["x"], y = at["y"];
    const double screenW = at["screen"][0];
    EXPECT_GT(std::abs(x - screenW / 2) - w / 2, screenW * 0.15) << "over the middle of the view at x " << x;
    json others = send({{"cmd", "buttons"}})["buttons"];
    for (const char* piece : {"DriveCanvas/GearLever", "DriveCanvas/GearLever/Marks", "DriveCanvas/SteeringWheel",
                              "Canvas/HUD/Radar", "Canvas/HUD/FieldProgress"})
      others.push_back(piece);
    int compared = 0;
    for (const auto& path : others) {
      if (path == mine) continue;
      const json o = send({{"cmd", "where"}, {"path", path}});
      if (!o.value("ok", false)) continue;
      const bool apart = std::abs(x - o["x"].get<double>()) >= (w + o["width"].get<double>()) / 2 ||
                         std::abs(y - o["y"].get<double>()) >= (h + o["height"].get<double>()) / 2;
      EXPECT_TRUE(apart) << "covers " << path.get<std::string>();
      ++compared;
    }
    EXPECT_GE(compared, 6);
  }

  // An interstitial in front (once the network has filled one): the player waits
  // for its close button and taps it.
  void tapCloseOfTestAd() {
    if (send({{"cmd", "find"}, {"name", "Creative"}})["matches"].empty()) return;
    ASSERT_TRUE(stepUntil([&] { return game->send({{"cmd", "drawn"}, {"text", "Close"}}).value("ok", false); }, 30.0,
                          0.25));
    tapLabel("Close");
    step(0.1);
  }

  bool walkUntilDoorButton() {
    send({{"cmd", "hold"}, {"key", "W"}, {"down", true}});
    bool shown = false;
    for (int i = 0; i < 160 && !shown; ++i) {
      step(0.05);
      shown = active("Canvas/DoorButton");
    }
    send({{"cmd", "hold"}, {"key", "W"}, {"down", false}});
    return shown;
  }
};

TEST_F(Screens, EveryScreenIsDrawnAndItsButtonsAreWhereTheyAreDrawn) {
  step(0.25);
  checkScreen("splash");
  click("Canvas/PrivacyPanel/Accept");
  step(2.1);
  ASSERT_EQ(scene(), "Menu");
  checkScreen("main menu");
  click("Canvas/MainMenuPanel/Buttons/Settings");
  step(0.1);
  checkScreen("settings");
  click("Canvas/MainMenuPanel/SettingsPanel/Back");
  click("Canvas/MainMenuPanel/Buttons/Quit");
  step(0.1);
  checkScreen("quit question");
  click("Canvas/MainMenuPanel/QuitPanel/No");
  click("Canvas/MainMenuPanel/Buttons/Play");
  step(0.1);
  closeTestAd();  // Play's interstitial, once the network has filled it
  checkScreen("garage");
  click("Canvas/GaragePanel/RightArrow");
  step(0.1);
  click("Canvas/GaragePanel/BuyButton");
  step(0.1);
  checkScreen("not enough coins");
  click("Canvas/GaragePanel/CashDialog/Box/OkButton");
  click("Canvas/GaragePanel/LeftArrow");
  step(0.1);
  click("Canvas/GaragePanel/NextButton");
  step(0.1);
  checkScreen("mission selection");
  click("Canvas/MissionSelectionPanel/Modes/OffRoad");
  step(0.1);
  checkScreen("off-road missions");
  click("Canvas/MissionSelectionPanel/Modes/City");
  step(0.1);
  checkScreen("city missions");

  startLevel(0, 0);
  step(0.5);
  checkScreen("level on foot");
  EXPECT_FALSE(active("Canvas/HUD/ImplementButtons/BtnDown")) << "on foot there is nothing to lower";
  step(4.5);  // past the tractor's hold at the start
  ASSERT_TRUE(walkUntilDoorButton());
  click("Canvas/DoorButton");
  step(2.0);
  ASSERT_TRUE(active("DriveCanvas"));
  checkScreen("driving, objective");
  for (int i = 0; i < 600 && !get("Canvas/Objective/Ok", "Button", "interactable").get<bool>(); ++i) step(1.0 / 60);
  click("Canvas/Objective/Ok");
  step(0.1);
  checkScreen("driving");
  ASSERT_TRUE(active("Canvas/HUD/ImplementButtons/BtnDown"));
  checkImplementButtonHidesNothing();
  send({{"cmd", "call"}, {"path", "LevelController"}, {"component", "UIScript"}, {"method", "PauseFunction"}});
  step(0.1);
  closeTestAd();  // the level dialogs' interstitial
  checkScreen("paused");
  click("Canvas/PauseDialog/Settings");
  step(0.1);
  checkScreen("level settings");
  click("Canvas/SettingsDialog/Back");
  click("Canvas/PauseDialog/Resume");
  send({{"cmd", "call"}, {"path", "LevelController"}, {"component", "UIScript"}, {"method", "SuccessFunction"}});
  step(1.1);
  ASSERT_TRUE(active("Canvas/SuccessDialog"));
  checkScreen("success");
}

TEST_F(Screens, APlayerClicksFromTheSplashIntoALevel) {
  step(0.25);
  tapLabel("Accept");
  step(2.1);
  ASSERT_EQ(scene(), "Menu");
  tapLabel("Play");
  step(0.1);
  tapCloseOfTestAd();
  ASSERT_TRUE(active("Canvas/GaragePanel"));
  tapLabel("Next");
  step(0.1);
  ASSERT_TRUE(active("Canvas/MissionSelectionPanel"));
  tapLabel("Off-road");
  step(0.1);
  ASSERT_TRUE(active("Canvas/MissionSelectionPanel/OffRoadLevels"));
  tapLabel("1");
  step(0.1);
  tapLabel("Play");
  ASSERT_TRUE(stepUntilScene("GamePlay"));
  tapCloseOfTestAd();
  EXPECT_EQ(send({{"cmd", "static"}, {"name", "General.CurrentLevel"}})["value"], 0);
  EXPECT_EQ(pref("SelectedVehicle"), 0);

  // On foot to the tractor, in through the door button, and the objective's OK.
  step(4.5);
  ASSERT_TRUE(walkUntilDoorButton());
  tapLabel("Get in");
  step(2.0);
  EXPECT_TRUE(active("DriveCamera"));
  for (int i = 0; i < 600 && !get("Canvas/Objective/Ok", "Button", "interactable").get<bool>(); ++i) step(1.0 / 60);
  tapLabel("OK");
  step(0.1);
  EXPECT_FALSE(active("Canvas/Objective"));
}

// A phone-sized window shows the same layout scaled down: labels shrink with it
// and every button is still hit where it is drawn.
TEST_F(Screens, APhoneSizedWindowShowsTheSameScreensScaled) {
  toMainMenu();
  const int fullHeight = send({{"cmd", "drawn"}, {"text", "Play"}})["height"];

  json phone = send({{"cmd", "window"}, {"width", 800}, {"height", 450}});
  EXPECT_EQ(phone["screen"], json::array({1280, 720}));
  step(0.1);
  const int phoneHeight = send({{"cmd", "drawn"}, {"text", "Play"}})["height"];
  EXPECT_NEAR(phoneHeight, fullHeight * 0.625, fullHeight * 0.1);
  checkScreen("main menu, 800x450");
  tapLabel("Play");
  step(0.1);
  tapCloseOfTestAd();
  ASSERT_TRUE(active("Canvas/GaragePanel"));
  checkScreen("garage, 800x450");

  // A wider phone gets more room across, the same height of layout.
  EXPECT_EQ(send({{"cmd", "window"}, {"width", 1170}, {"height", 540}})["screen"], json::array({1560, 720}));
  step(0.1);
  checkScreen("garage, 1170x540");
}

}  // namespace
