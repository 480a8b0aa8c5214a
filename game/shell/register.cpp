/*
 * Hands the type descriptions of the settings, menu and start-up classes to the process-wide
 * registry, then binds three static ints under dotted names.
 */
#include "game/shell/register.h"

#include "game/shell/audio_settings.h"
#include "game/shell/main_menu.h"
#include "game/shell/platform_toast.h"
#include "game/shell/player_settings.h"
#include "game/shell/shell.h"
#include "game/shell/turntable.h"

namespace harvona {

void registerShellTypes() {
  auto& r = hv::Registry::global();
  // Settings
  r.add(Sensitivity::staticType());
  r.add(Sound::staticType());
  r.add(PlayerSettings::staticType());
  r.add(PlatformToast::staticType());
  // Main menu
  r.add(Main_Menu::staticType());
  r.add(ShareApp::staticType());
  r.add(Turntable::staticType());
  // Start-up and panels
  r.add(General::staticType());
  r.add(EnableRespectivePanel::staticType());
  r.add(Splash::staticType());
  // Addresses are passed here rather than values. The three ints have static storage, so the
  // pointers stay good for the life of the process.
  auto& s = hv::Statics::global();
  s.addInt("General.CurrentLevel", &General::CurrentLevel);
  s.addInt("General.PreselectedLevel", &General::PreselectedLevel);
  s.addInt("EnableRespectivePanel.menuPanelNum", &EnableRespectivePanel::menuPanelNum);
}

}  // namespace harvona
