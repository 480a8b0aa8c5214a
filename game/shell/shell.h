#pragma once
// The game shell's components: cross-scene statics, the menu's panel switch, the
// main menu's first-run initialisation, and the splash with privacy consent.
#include "engine/anim/animation_controller.h"
#include "engine/core/reflect.h"

namespace harvona {

using hv::Component;
using hv::Ref;
using hv::SceneObject;

// Plays the audio source of the scene's "ClickSound" object, if there is one.
void playClickSound(hv::World& world);

class General : public Component {
  HV_TYPE(General, Component)
public:
  // The level being played or about to be played, 0..24. Lives for the process.
  static int CurrentLevel;
};

class EnableRespectivePanel : public Component {
  HV_TYPE(EnableRespectivePanel, Component)
public:
  // Which panel the menu opens on: 2 garage, 3 mission selection, anything else main menu.
  static int menuPanelNum;

  Ref<SceneObject> MenuPanel;
  Ref<SceneObject> GunSelectionPanel;
  Ref<SceneObject> MissionSelectionPanel;

  void onCreate() override;
  void onEnable() override;
};

class Main_Menu : public Component {
  HV_TYPE(Main_Menu, Component)
public:
  // The first-run initialisation of saved progress.
  void FirstTime();

  void onEnable() override;
  void onStart() override;

private:
  void seedIfNeeded();
};

class Splash : public Component {
  HV_TYPE(Splash, Component)
public:
  float time = 2.0f;
  Ref<SceneObject> privacyPanel;
  Ref<SceneObject> loadingAnim;

  void setPlayerpref();
  void EnablePrivacy();
  void Close();
  void LoadMenu();

  void onCreate() override;

private:
  hv::AnimationController* panelAnimator() const;
};

void registerShellTypes();

}  // namespace harvona
