// The player's settings and the platform buttons' feedback through the real
// executable: shadows, the 3D scene's resolution and the steering input each
// change what they name and outlast a restart; the level's settings switch the
// steering at once; the consent panel opens the policy it names; and a toast says
// "Link copied", "Opening your browser" or that no browser could be started.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/driver_test.h"

using nlohmann::json;

namespace {

const char* kPolicy = "https://www.harvona-games.com/privacy-policy";
const char* kMenuSettings = "Canvas/MainMenuPanel/SettingsPanel";
const char* kLevelSettings = "Canvas/SettingsDialog";

class SettingsFlow : public testing_support::DriverTest {
protected:
  void SetUp() override {
    // Frames, and a clipboard, without a display, also where one exists.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    DriverTest::SetUp();
  }
  void toMainMenu() {
    step(0.25);
    ASSERT_TRUE(tapDrawn("Canvas/PrivacyPanel/Accept"));
    step(2.1);
    ASSERT_EQ(scene(), "Menu");
  }
  // Taps the middle of what the frame shows of `path`, which must be the button hit there.
  bool tapDrawn(const std::string& path) {
    const json where = game->send({{"cmd", "drawn"}, {"path", path}});
    if (!where.value("ok", false)) return false;
    const json hit = send({{"cmd", "hit"}, {"x", where["x"]}, {"y", where["y"]}});
    EXPECT_EQ(hit["handler"], path);
    send({{"cmd", "tap"}, {"x", where["x"]}, {"y", where["y"]}});
    step(0.05);
    return hit["handler"] == path;
  }
  bool textShows(const std::string& text) { return game->send({{"cmd", "drawn"}, {"text", text}}).value("ok", false); }
  std::string label(const std::string& path) { return get(path, "Text", "text"); }
  json frame() { return send({{"cmd", "frame"}}); }
  int steering() { return send({{"cmd", "static"}, {"name", "ChangeControls.controlType"}})["value"]; }
  // The vehicle package's input mode, which its controls drive by: 0 buttons, 2 wheel.
  int packageMode() { return send({{"cmd", "static"}, {"name", "ControllerMode.mobileController"}})["value"]; }
  void getIn() {
    ASSERT_TRUE(walkUntilDoorButton("W", true));
    click("Canvas/DoorButton");
    ASSERT_TRUE(stepUntil([&] { return active("DriveCanvas"); }, 4.0));
  }
  // The URLs the game asked the platform to open.
  std::vector<std::string> opened() {
    std::vector<std::string> out;
    const json answer = send({{"cmd", "services"}});
    for (const json& r : answer["requests"])
      if (r["kind"] == "openUrl") out.push_back(r["detail"]);
    return out;
  }
};

TEST_F(SettingsFlow, EachSettingChangesWhatItNamesAndOutlastsARestart) {
  launch();
  toMainMenu();
  ASSERT_TRUE(tapDrawn("Canvas/MainMenuPanel/Buttons/Settings"));
  const std::string options = std::string(kMenuSettings) + "/Options/";
  json f = frame();
  EXPECT_TRUE(f["shadows"].get<bool>());
  EXPECT_EQ(f["sceneWidth"], 1280);
  EXPECT_EQ(f["sceneHeight"], 720);
  EXPECT_EQ(label(options + "Shadows/Value"), "On");
  EXPECT_EQ(label(options + "Resolution/Value"), "100%");
  EXPECT_EQ(label(options + "Steering/Value"), "Arrows");

  ASSERT_TRUE(tapDrawn(options + "Shadows"));
  EXPECT_FALSE(frame()["shadows"].get<bool>());
  EXPECT_TRUE(textShows("Off"));
  ASSERT_TRUE(tapDrawn(options + "Resolution"));
  f = frame();
  EXPECT_EQ(f["sceneWidth"], 960);
  EXPECT_EQ(f["sceneHeight"], 540);
  EXPECT_EQ(f["width"], 1280) << "the interface keeps the whole frame";
  EXPECT_TRUE(textShows("75%"));
  ASSERT_TRUE(tapDrawn(options + "Steering"));
  EXPECT_EQ(steering(), 1);
  EXPECT_TRUE(textShows("Wheel"));
  // The volume bars work as before beside them.
  ASSERT_TRUE(tapDrawn(std::string(kMenuSettings) + "/SoundRow/Minus"));
  EXPECT_NEAR(pref("Volume").get<double>(), 0.8, 1e-5);

  // A new start on the same saved progress.
  launch();
  step(0.25);
  f = frame();
  EXPECT_FALSE(f["shadows"].get<bool>());
  EXPECT_EQ(f["sceneWidth"], 960);
  EXPECT_EQ(steering(), 1);
  startLevel(0, 0);
  getIn();
  EXPECT_TRUE(active("DriveCanvas/SteeringWheel"));
  EXPECT_FALSE(active("DriveCanvas/SteerButtons"));
  EXPECT_EQ(get("DriveCanvas/SteerSwitch/Switch", "Image", "sprite"), "sprites/steer_arrows");
  EXPECT_EQ(packageMode(), 2);
  f = frame();
  EXPECT_FALSE(f["shadows"].get<bool>());
  EXPECT_EQ(f["sceneHeight"], 540);
}

TEST_F(SettingsFlow, TheLevelsSettingsSwitchTheSteeringWhileDriving) {
  launch();
  step(0.25);
  startLevel(0, 0);
  getIn();
  confirmObjective(6.0);
  ASSERT_TRUE(active("DriveCanvas/SteerButtons"));
  send({{"cmd", "key"}, {"key", "Escape"}});
  step(0.1);
  closeTestAd();
  ASSERT_TRUE(active("Canvas/PauseDialog"));
  ASSERT_TRUE(tapDrawn("Canvas/PauseDialog/Settings"));
  ASSERT_TRUE(active(kLevelSettings));
  const std::string options = std::string(kLevelSettings) + "/Options/";
  // Every button of the dialog is where it is drawn.
  for (const char* b : {"SoundRow/Minus", "SoundRow/Plus", "MusicRow/Minus", "MusicRow/Plus", "Options/Shadows",
                        "Options/Resolution", "Back"}) {
    const std::string path = std::string(kLevelSettings) + "/" + b;
    const json where = send({{"cmd", "drawn"}, {"path", path}});
    EXPECT_EQ(send({{"cmd", "hit"}, {"x", where["x"]}, {"y", where["y"]}})["handler"], path);
  }
  ASSERT_TRUE(tapDrawn(options + "Steering"));
  EXPECT_EQ(label(options + "Steering/Value"), "Wheel");
  EXPECT_TRUE(active("DriveCanvas/SteeringWheel")) << "at once, under the dialog";
  EXPECT_EQ(packageMode(), 2);
  ASSERT_TRUE(tapDrawn(options + "Resolution"));
  EXPECT_EQ(frame()["sceneWidth"], 960);
  ASSERT_TRUE(tapDrawn(std::string(kLevelSettings) + "/Back"));
  ASSERT_TRUE(tapDrawn("Canvas/PauseDialog/Resume"));
  EXPECT_TRUE(active("DriveCanvas/SteeringWheel"));
  EXPECT_FALSE(active("DriveCanvas/SteerButtons"));
  EXPECT_EQ(pref("SteeringInput"), 1);
  EXPECT_EQ(pref("ResolutionScale"), 75);
}

TEST_F(SettingsFlow, TheConsentPanelOpensThePolicyItNamesAndStillAsks) {
  launch({"--url-opener", "true"});
  step(0.25);
  ASSERT_TRUE(tapDrawn("Canvas/PrivacyPanel/PolicyLink"));
  EXPECT_EQ(opened(), std::vector<std::string>{kPolicy});
  EXPECT_TRUE(textShows("Opening your browser"));
  EXPECT_TRUE(active("Canvas/PrivacyPanel"));
  EXPECT_EQ(pref("privace_once"), 0) << "reading the policy is no consent";
  step(2.5);
  EXPECT_EQ(scene(), "Splash");
  ASSERT_TRUE(tapDrawn("Canvas/PrivacyPanel/Accept"));
  step(2.1);
  EXPECT_EQ(scene(), "Menu");
}

TEST_F(SettingsFlow, TheToastSaysWhatBecameOfALink) {
  struct Case {
    const char* opener;
    const char* message;
    const char* detail;
  } cases[] = {
      {"true", "Opening your browser", ""},
      // Started, then failing at once, as xdg-open does without a browser.
      {"false", "No browser could be started", "Open this address in a browser:\nhttps://www.harvona-games.com/privacy-policy"},
      {"harvona-no-such-opener", "No browser could be started",
       "Open this address in a browser:\nhttps://www.harvona-games.com/privacy-policy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opener);
    game.reset();  // a new player each time, asked for consent again
    std::filesystem::remove_all(dataDir);
    dataDir = testing_support::makeTempDir();
    launch({"--url-opener", c.opener});
    toMainMenu();
    ASSERT_TRUE(tapDrawn("Canvas/MainMenuPanel/Buttons/Privacy"));
    ASSERT_TRUE(stepUntil([&] { return textShows(c.message); }, 2.0));
    EXPECT_EQ(label("Toast/Box/Detail"), c.detail);
    if (*c.detail) EXPECT_TRUE(send({{"cmd", "drawn"}, {"path", "Toast/Box/Detail"}}).value("ok", false));
    // A toast, not a dialog: the menu still takes the next tap under it, and it goes by itself.
    const json under = send({{"cmd", "hit"}, {"x", 640}, {"y", 680}});
    const std::string target = under["target"].is_string() ? under["target"].get<std::string>() : "";
    EXPECT_EQ(target.rfind("Toast", 0), std::string::npos) << under.dump();
    step(5.5);
    EXPECT_FALSE(textShows(c.message));
  }
}

TEST_F(SettingsFlow, ShareSaysTheLinkIsCopied) {
  launch();
  toMainMenu();
  ASSERT_TRUE(tapDrawn("Canvas/MainMenuPanel/Buttons/Share"));
  EXPECT_TRUE(textShows("Link copied"));
  bool shared = false;
  const json answer = send({{"cmd", "services"}});
  for (const json& r : answer["requests"]) shared = shared || r["kind"] == "share";
  EXPECT_TRUE(shared);
  step(3.0);
  EXPECT_FALSE(textShows("Link copied"));
}

}  // namespace
