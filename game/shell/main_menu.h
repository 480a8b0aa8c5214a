#pragma once
// The main menu panel: first-run initialisation, coin balance, the way to the
// garage, the settings panel with the volume bars, the web links, the quit
// question; and the share button's send intent.
#include <string>

#include "engine/core/type.h"
#include "engine/ui/graphic.h"
#include "game/shell/audio_settings.h"

namespace harvona {

class Main_Menu : public VolumeSettings {
  HV_TYPE(Main_Menu, VolumeSettings)
public:
  hv::Ref<hv::SceneObject> SelectionPanel;  // the garage panel, with its Garrage component
  hv::Ref<hv::SceneObject> quitPanel;
  hv::Ref<hv::SceneObject> settingsPanel;
  hv::Ref<hv::Text> TotalEarning;           // the coin balance
  // The farm turning behind the buttons: shown with this panel only, since the
  // garage has a showroom of its own.
  hv::Ref<hv::SceneObject> backdrop;
  // Configured addresses: the developer's store page, the privacy policy, this game's store page.
  std::string moreUrl;
  std::string privacyUrl;
  std::string rateUrl;

  // The first-run initialisation of saved progress.
  void FirstTime();

  void Play();
  void Settings();
  void BackFromSettings();
  void Exit();
  void Quit_Yes();
  void Quit_No();
  void More();
  void Privacy();
  void RateUs();

  void onEnable() override;
  void onStart() override;
  void onUpdate() override;
  void onDisable() override;

private:
  void seedIfNeeded();
  void open(const std::string& url);
};

// The share button: hands `subject` and `body` to Android's send intent.
class ShareApp : public hv::Component {
  HV_TYPE(ShareApp, hv::Component)
public:
  std::string subject = "Harvona";
  std::string body;  // this game's store page, from the content

  void shareText();
};

}  // namespace harvona
