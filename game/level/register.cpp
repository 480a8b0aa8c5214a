#include "game/level/register.h"

#include "engine/core/reflect.h"
#include "game/level/driving_controls.h"
#include "game/level/minimap/minimap.h"
#include "game/level/ui_script.h"
#include "game/level/vehicle_entry.h"
#include "packages/vehicle/driving_camera.h"

namespace harvona {

void registerLevelTypes() {
  auto& r = hv::Registry::global();
  for (const hv::TypeInfo* t : {&UIScript::staticType(), &TractorEntry::staticType(), &BlackPanel::staticType(),
                                &movingControl::staticType()})
    r.add(*t);
  for (const hv::TypeInfo* t : {&ChangeControls::staticType(), &GearSlider::staticType(), &HANDBREAK::staticType()})
    r.add(*t);
  hv::Statics::global().addInt("ChangeControls.controlType", &ChangeControls::controlType);
  registerMinimapTypes();
  // The driving camera follows the tractor the player chose.
  hv::vehicle::DrivingCamera::targetProvider = []() -> hv::SceneObject* {
    UIScript* ui = UIScript::instance();
    return ui ? ui->selectedTractor() : nullptr;
  };
}

}  // namespace harvona
