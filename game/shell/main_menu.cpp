/*
 * Runs the main menu from first-run seeding to the handover to the garage, and shares the game
 * through an Android intent. Seeding must come before loadLevels, since the bars are read from
 * keys it writes and are then written back on every update. Enabling the menu and leaving it
 * through Play set opposite values for the shared panel number and canvas mode. ShareApp stands
 * apart and works through the Android bridge alone.
 */
#include "game/shell/main_menu.h"

#include <string>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/services/android_bridge.h"
#include "engine/ui/ui_rect.h"
#include "game/ads/ad_calls.h"
#include "game/shell/pref_keys.h"
#include "game/shell/shell.h"

namespace harvona {

// ---------------------------------------------------------------- Main_Menu

// One transaction: "FirstTime" without the locks and prices would open every level for good.
void Main_Menu::FirstTime() {
  // Running this again resets volumes, prices and locks, but leaves the coin balance and the
  // tractors' unlocked keys as they are.
  auto& p = world().prefs();
  p.transaction([&] {
    p.setInt(keys::kFirstTime, 1);
    p.setFloat(keys::kVolume, 1.0f);
    p.setFloat(keys::kMusic, 1.0f);
    p.setInt(keys::tractorPrice(1), 18000);
    p.setInt(keys::tractorPrice(2), 27000);
    p.setInt(keys::tractorPrice(3), 50000);
    // All 25 levels are locked first, then level 0 and level 15, the first of each mode, are
    // opened. The order matters, because the loop writes 1 to those two as well.
    for (int level = 0; level < keys::kLevelCount; ++level) p.setInt(keys::levelLock(level), 1);
    p.setInt(keys::levelLock(0), 0);
    p.setInt(keys::levelLock(keys::kFirstCityLevel), 0);
  });
}

// Any value other than exactly 1 counts as unseeded. FirstTime writes that 1, so the second call,
// from onStart, leaves the data alone.
void Main_Menu::seedIfNeeded() {
  if (world().prefs().getInt(keys::kFirstTime) != 1) FirstTime();
}

// Takes back what Play changed: the canvas returns to overlay mode and the panel number to 1.
// Seeding here as well means the store is filled before the menu is first used.
void Main_Menu::onEnable() {
  seedIfNeeded();
  setMenuCanvasMode(world(), kScreenOverlay);
  EnableRespectivePanel::menuPanelNum = 1;
  setActive(backdrop.get(), true);
}

// The backdrop is switched through its own reference, so it has to be hidden here when the menu
// goes.
void Main_Menu::onDisable() { setActive(backdrop.get(), false); }

// Runs after the first activation, so a fresh install is seeded before the bars read.
void Main_Menu::onStart() {
  seedIfNeeded();
  loadLevels();
  ads::showBanner(ads::kMenuScene);
}

void Main_Menu::onUpdate() {
  // The back key asks before quitting; it never quits by itself.
  if (world().input.backPressed()) {
    playClickSound(world());
    // Settings closes first so that the two panels do not overlap. Quit_No does not reopen it, so
    // answering no leads back to the plain menu.
    if (settingsPanel) settingsPanel->setActive(false);
    if (quitPanel) quitPanel->setActive(true);
  }
  // Copies the bars out on every update, so a button press needs no save of its own and closing
  // the settings panel has nothing left to store.
  applyAndSave();
  // Read from the store each time, so a balance changed elsewhere shows up without any signal to
  // this menu.
  if (TotalEarning) TotalEarning->text = std::to_string(world().prefs().getInt(keys::kTotalScore));
}

// Switches off both the panel object and this component, so coming back means switching both on
// again. The garage is handled the same way round: its panel is activated first, then its
// component is enabled.
void Main_Menu::Play() {
  EnableRespectivePanel::menuPanelNum = 2;
  playClickSound(world());
  object().setActive(false);
  setEnabled(false);
  if (SelectionPanel) {
    SelectionPanel->setActive(true);
    // By name: the garage is a component of its own screen.
    if (hv::Component* garage = SelectionPanel->getComponent("Garrage")) garage->setEnabled(true);
  }
  setMenuCanvasMode(world(), kCameraMode);
  // Requested last, when the garage panel and the camera mode are already set behind the ad.
  ads::showInterstitial(ads::kMenuScene);
}

void Main_Menu::Settings() {
  playClickSound(world());
  if (settingsPanel) settingsPanel->setActive(true);
}

void Main_Menu::BackFromSettings() {
  playClickSound(world());
  if (settingsPanel) settingsPanel->setActive(false);
}

void Main_Menu::Exit() {
  playClickSound(world());
  if (quitPanel) quitPanel->setActive(true);
}

// The one place in this menu that quits; Exit and the back key merely open the question.
void Main_Menu::Quit_Yes() {
  playClickSound(world());
  world().services.quit();
}

void Main_Menu::Quit_No() {
  playClickSound(world());
  if (quitPanel) quitPanel->setActive(false);
}

// Shared by the three link buttons, which differ only in the configured address they pass.
void Main_Menu::open(const std::string& url) {
  playClickSound(world());
  world().services.openUrl(url);
}

void Main_Menu::More() { open(moreUrl); }
void Main_Menu::Privacy() { open(privacyUrl); }
void Main_Menu::RateUs() { open(rateUrl); }

// Lists what this class adds; the bars and their plus and minus buttons are described by
// VolumeSettings.
const hv::TypeInfo& Main_Menu::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<Main_Menu>("Main_Menu")
                                       .field("SelectionPanel", &Main_Menu::SelectionPanel)
                                       .field("quitPanel", &Main_Menu::quitPanel)
                                       .field("settingsPanel", &Main_Menu::settingsPanel)
                                       .field("TotalEarning", &Main_Menu::TotalEarning)
                                       .field("backdrop", &Main_Menu::backdrop)
                                       .field("moreUrl", &Main_Menu::moreUrl)
                                       .field("privacyUrl", &Main_Menu::privacyUrl)
                                       .field("rateUrl", &Main_Menu::rateUrl)
                                       .method("FirstTime", &Main_Menu::FirstTime)
                                       .method("Play", &Main_Menu::Play)
                                       .method("Settings", &Main_Menu::Settings)
                                       .method("BackFromSettings", &Main_Menu::BackFromSettings)
                                       .method("Exit", &Main_Menu::Exit)
                                       .method("Quit_Yes", &Main_Menu::Quit_Yes)
                                       .method("Quit_No", &Main_Menu::Quit_No)
                                       .method("More", &Main_Menu::More)
                                       .method("Privacy", &Main_Menu::Privacy)
                                       .method("RateUs", &Main_Menu::RateUs)
                                       .build();
  return info;
}

// ---------------------------------------------------------------- ShareApp

// Android's own send intent, no chooser around it: the system offers its app picker.
void ShareApp::shareText() {
  playClickSound(world());
  hv::AndroidBridge& android = world().services.android();
  hv::AndroidRef intentClass = android.findClass("android.content.Intent");
  hv::AndroidRef intent = android.newObject("android.content.Intent");
  if (!intent) return;  // the bridge has said why
  // The action and the extra names are read from Intent's static fields, so the strings are the
  // ones Android itself defines. The type text/plain lets apps that accept plain text offer
  // themselves.
  android.call(intent, "setAction", {android.getStatic(intentClass, "ACTION_SEND")});
  android.call(intent, "setType", {"text/plain"});
  android.call(intent, "putExtra", {android.getStatic(intentClass, "EXTRA_SUBJECT"), subject});
  android.call(intent, "putExtra", {android.getStatic(intentClass, "EXTRA_TEXT"), body});
  // The intent is started from the running activity, which the player class holds in a static
  // field. Starting it from another kind of context would need an extra flag for a new task.
  hv::AndroidRef player = android.findClass(hv::kAndroidPlayerClass);
  hv::AndroidRef activity = android.getStaticObject(player, "currentActivity");
  android.call(activity, "startActivity", {intent});
}

const hv::TypeInfo& ShareApp::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<ShareApp>("ShareApp")
                                       .field("subject", &ShareApp::subject)
                                       .field("body", &ShareApp::body)
                                       .method("shareText", &ShareApp::shareText)
                                       .build();
  return info;
}

}  // namespace harvona
