#include "packages/vehicle/register.h"

#include "packages/vehicle/car_controller.h"
#include "packages/vehicle/driving_camera.h"
#include "packages/vehicle/driving_controls.h"
#include "packages/vehicle/engine_sound.h"
#include "packages/vehicle/trailer.h"

namespace hv::vehicle {

void registerVehicleTypes() {
  auto& r = Registry::global();
  r.add(CarController::staticType());
  r.add(DrivingCamera::staticType());
  r.add(EngineSound::staticType());
  r.add(Trailer::staticType());
  registerDrivingControlTypes();
}

}  // namespace hv::vehicle
