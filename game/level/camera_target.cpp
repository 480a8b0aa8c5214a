#include "game/level/camera_target.h"

#include "game/level/ui_script.h"
#include "packages/vehicle/driving_camera.h"

namespace harvona {

void aimDrivingCameraAtChosenTractor(hv::World& world) {
  // The provider lives in the world, so holding it by reference is safe.
  hv::vehicle::DrivingCamera::setTargetProvider(world, [&world]() -> hv::SceneObject* {
    UIScript* ui = UIScript::instance();
    return ui && &ui->world() == &world ? ui->selectedTractor() : nullptr;
  });
}

}  // namespace harvona
