#pragma once
// The game shell's components: cross-scene statics, the menu's panel switch and
// the splash with privacy consent. The main menu and the audio settings have
// headers of their own, included here for the shell's callers.
#include <string>

#include "engine/anim/animation_controller.h"
#include "engine/core/type.h"
#include "game/shell/audio_settings.h"
#include "game/shell/main_menu.h"

namespace harvona {

// Plays the audio source of the scene's "ClickSound" object, if there is one.
void playClickSound(hv::World& world);

// Starts a one-shot only if it would be heard now: with the sound turned off (or
// the source muted, or held by the pause) none starts. False when none did.
bool playIfHeard(hv::AudioSource* source);

// Shows or hides an object that the content may have left out.
inline void setActive(hv::SceneObject* o, bool on) {
  if (o) o->setActive(on);
}

// Render modes of the menu canvas "Canvas".
inline constexpr int kScreenOverlay = 0;
inline constexpr int kCameraMode = 1;
void setMenuCanvasMode(hv::World& world, int renderMode);

class General : public hv::Component {
  HV_TYPE(General, hv::Component)
public:
  // The level being played or about to be played, 0..24. Lives for the process.
  static int CurrentLevel;
  // A level handed to the mission screen to open on, selected and ready for one
  // press of Play (Next after a win); -1 for none. The screen takes it once.
  static int PreselectedLevel;
};

class EnableRespectivePanel : public hv::Component {
  HV_TYPE(EnableRespectivePanel, hv::Component)
public:
  // Which panel the menu opens on: 2 garage, 3 mission selection, anything else main menu.
  static int menuPanelNum;

  hv::Ref<hv::SceneObject> MenuPanel;
  hv::Ref<hv::SceneObject> GunSelectionPanel;
  hv::Ref<hv::SceneObject> MissionSelectionPanel;

  void onCreate() override;
  void onEnable() override;
};

class Splash : public hv::Component {
  HV_TYPE(Splash, hv::Component)
public:
  float time = 2.0f;
  hv::Ref<hv::SceneObject> privacyPanel;
  hv::Ref<hv::SceneObject> loadingAnim;
  std::string privacyUrl;  // the policy the consent panel names

  void setPlayerpref();
  void EnablePrivacy();
  void Close();
  void LoadMenu();
  // The panel's link: the policy opens; the question stays until answered.
  void OpenPrivacyPolicy();

  void onCreate() override;

private:
  hv::AnimationController* panelAnimator() const;
};

}  // namespace harvona
