#include "game/shell/shell.h"

#include "engine/audio/audio_source.h"
#include "engine/core/world.h"
#include "engine/ui/ui_rect.h"
#include "game/shell/pref_keys.h"

namespace harvona {

void playClickSound(hv::World& world) {
  if (SceneObject* o = world.find("ClickSound"))
    if (auto* a = o->getComponent<hv::AudioSource>()) a->play();
}

// ---------------------------------------------------------------- General

int General::CurrentLevel = 0;

const hv::TypeInfo& General::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<General>("General").build();
  return info;
}

// ---------------------------------------------------------------- EnableRespectivePanel

int EnableRespectivePanel::menuPanelNum = 0;

void EnableRespectivePanel::onCreate() { world().time.timeScale = 1.0f; }

void EnableRespectivePanel::onEnable() {
  auto set = [](const Ref<SceneObject>& panel, bool on) {
    if (panel) panel->setActive(on);
  };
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

// ---------------------------------------------------------------- Main_Menu

void Main_Menu::FirstTime() {
  auto& p = world().prefs();
  p.setInt(keys::kFirstTime, 1);
  p.setFloat(keys::kVolume, 1.0f);
  p.setFloat(keys::kMusic, 1.0f);
  p.setInt(keys::tractorPrice(1), 18000);
  p.setInt(keys::tractorPrice(2), 27000);
  p.setInt(keys::tractorPrice(3), 50000);
  for (int level = 0; level < keys::kLevelCount; ++level) p.setInt(keys::levelLock(level), 1);
  p.setInt(keys::levelLock(0), 0);
  p.setInt(keys::levelLock(keys::kFirstCityLevel), 0);
}

void Main_Menu::seedIfNeeded() {
  if (world().prefs().getInt(keys::kFirstTime) != 1) FirstTime();
}

void Main_Menu::onEnable() {
  seedIfNeeded();
  if (SceneObject* canvas = world().find("Canvas"))
    if (auto* c = canvas->getComponent<hv::Canvas>()) c->renderMode = 0;
  EnableRespectivePanel::menuPanelNum = 1;
}

void Main_Menu::onStart() { seedIfNeeded(); }

const hv::TypeInfo& Main_Menu::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<Main_Menu>("Main_Menu").method("FirstTime", &Main_Menu::FirstTime).build();
  return info;
}

// ---------------------------------------------------------------- Splash

hv::AnimationController* Splash::panelAnimator() const {
  return privacyPanel ? privacyPanel->getComponent<hv::AnimationController>() : nullptr;
}

void Splash::setPlayerpref() {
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
  invoke("LoadMenu", time);
  if (loadingAnim) loadingAnim->setActive(true);
  world().prefs().setInt(keys::kPrivacyOnce, 1);
}

void Splash::LoadMenu() { world().loadScene("Menu"); }

void Splash::onCreate() {
  setPlayerpref();
  if (world().prefs().getInt(keys::kPrivacyOnce) == 0) {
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
                                       .method("setPlayerpref", &Splash::setPlayerpref)
                                       .method("EnablePrivacy", &Splash::EnablePrivacy)
                                       .method("Close", &Splash::Close)
                                       .method("LoadMenu", &Splash::LoadMenu)
                                       .build();
  return info;
}

void registerShellTypes() {
  auto& r = hv::Registry::global();
  r.add(General::staticType());
  r.add(EnableRespectivePanel::staticType());
  r.add(Main_Menu::staticType());
  r.add(Splash::staticType());
  auto& s = hv::Statics::global();
  s.addInt("General.CurrentLevel", &General::CurrentLevel);
  s.addInt("EnableRespectivePanel.menuPanelNum", &EnableRespectivePanel::menuPanelNum);
}

}  // namespace harvona
