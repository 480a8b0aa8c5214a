#include "game/level/camera_target.h"

#include "game/level/ui_script.h"
#include "packages/vehicle/driving_camera.h"

namespace harvona {

void aimDrivingCameraAtChosenTractor() {
  hv::vehicle::DrivingCamera::targetProvider = []() -> hv::SceneObject* {
    UIScript* ui = UIScript::instance();
    return ui ? ui->selectedTractor() : nullptr;
  };
}

}  // namespace harvona
