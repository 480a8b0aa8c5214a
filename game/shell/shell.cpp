/*
 * Runs the start-up splash and picks the panel the menu opens on, with small helpers for sounds
 * and the canvas mode. Splash goes by a stored preference: while it is 0 the privacy panel comes
 * up and Close() leads on to the menu, and once it is 1 the menu loads by itself after a delay.
 * EnableRespectivePanel reads the static menuPanelNum as it is enabled, so the number has to be
 * set before that to have an effect.
 */
#include "game/shell/shell.h"

#include "engine/audio/audio_source.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/ui/ui_rect.h"
#include "game/shell/pref_keys.h"

namespace harvona {

using hv::Ref;
using hv::SceneObject;

void playClickSound(hv::World& world) {
  if (SceneObject* o = world.find("ClickSound"))
    if (auto* a = o->getComponent<hv::AudioSource>()) a->play();
}

bool playIfHeard(hv::AudioSource* source) {
  // The null test has to come first, as the other two use the pointer. A volume of exactly 0
  // counts as unheard.
  if (!source || !source->isActiveAndEnabled() || source->effectiveVolume() <= 0.0f) return false;
  source->play();
  return true;
}

void setMenuCanvasMode(hv::World& world, int renderMode) {
  if (SceneObject* canvas = world.find("Canvas"))
    if (auto* c = canvas->getComponent<hv::Canvas>()) c->renderMode = renderMode;
}

// ---------------------------------------------------------------- General

int General::CurrentLevel = 0;
// Level 0 is a real level, so "none" needs a value outside the range.
int General::PreselectedLevel = -1;

const hv::TypeInfo& General::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<General>("General").build();
  return info;
}

// ---------------------------------------------------------------- EnableRespectivePanel

int EnableRespectivePanel::menuPanelNum = 0;

// Puts game time back to normal speed, whatever scale was set before.
void EnableRespectivePanel::onCreate() { world().time.timeScale = 1.0f; }

void EnableRespectivePanel::onEnable() {
  auto set = [](const Ref<SceneObject>& panel, bool on) {
    if (panel) panel->setActive(on);
  };
  // Each case sets all three panels, so exactly one ends up shown whatever state they were in
  // before. With 2, for example, the garage goes on and the other two go off. A panel left unset
  // is passed over.
  switch (menuPanelNum) {
    case 2:
      set(MenuPanel, false);
      set(GunSelectionPanel, true);
      set(MissionSelectionPanel, false);
      break;
    case 3:
      set(MenuPanel, false);
      set(GunSelectionPanel, false);
      set(MissionSelectionPanel, true);
      break;
    default:
      set(MenuPanel, true);
      set(GunSelectionPanel, false);
      set(MissionSelectionPanel, false);
      break;
  }
}

const hv::TypeInfo& EnableRespectivePanel::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<EnableRespectivePanel>("EnableRespectivePanel")
                                       .field("MenuPanel", &EnableRespectivePanel::MenuPanel)
                                       .field("GunSelectionPanel", &EnableRespectivePanel::GunSelectionPanel)
                                       .field("MissionSelectionPanel", &EnableRespectivePanel::MissionSelectionPanel)
                                       .build();
  return info;
}

// ---------------------------------------------------------------- Splash

hv::AnimationController* Splash::panelAnimator() const {
  return privacyPanel ? privacyPanel->getComponent<hv::AnimationController>() : nullptr;
}

void Splash::setPlayerpref() {
  // Writes the 0 only where the key is missing, so an answer of 1 from an earlier run survives.
  if (!world().prefs().hasKey(keys::kPrivacyOnce)) world().prefs().setInt(keys::kPrivacyOnce, 0);
}

void Splash::EnablePrivacy() {
  if (auto* a = panelAnimator()) a->setBool("enablePanel", true);
  if (privacyPanel) privacyPanel->setActive(true);
}

void Splash::Close() {
  if (auto* a = panelAnimator()) a->setBool("disablePanel", true);
  if (privacyPanel) privacyPanel->setActive(false);
  playClickSound(world());
  // The menu comes `time` seconds later, 2 by default, and the loading animation fills the wait.
  // The string has to match a method name listed in staticType().
  invoke("LoadMenu", time);
  if (loadingAnim) loadingAnim->setActive(true);
  // From the next start on, onCreate() finds this 1 and skips the question.
  world().prefs().setInt(keys::kPrivacyOnce, 1);
}

void Splash::LoadMenu() { world().loadScene("Menu"); }

void Splash::OpenPrivacyPolicy() {
  playClickSound(world());
  world().services.openUrl(privacyUrl);
}

void Splash::onCreate() {
  // Comes before the read below, so that the key exists by then.
  setPlayerpref();
  if (world().prefs().getInt(keys::kPrivacyOnce) == 0) {
    // The early return matters: on this path no menu load is scheduled until Close() is called.
    invoke("EnablePrivacy", 0.2f);
    return;
  }
  if (privacyPanel) privacyPanel->setActive(false);
  if (loadingAnim) loadingAnim->setActive(true);
  invoke("LoadMenu", time);
}

const hv::TypeInfo& Splash::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<Splash>("Splash")
                                       .field("time", &Splash::time)
                                       .field("privacyPanel", &Splash::privacyPanel)
                                       .field("loadingAnim", &Splash::loadingAnim)
                                       .field("privacyUrl", &Splash::privacyUrl)
                                       .method("setPlayerpref", &Splash::setPlayerpref)
                                       .method("EnablePrivacy", &Splash::EnablePrivacy)
                                       .method("Close", &Splash::Close)
                                       .method("LoadMenu", &Splash::LoadMenu)
                                       .method("OpenPrivacyPolicy", &Splash::OpenPrivacyPolicy)
                                       .build();
  return info;
}

}  // namespace harvona
