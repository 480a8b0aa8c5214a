/*
 * Adds the package's component types to the global registry and exposes the controller mode as a
 * named static integer.
 */
#include "packages/vehicle/register.h"

#include "packages/vehicle/car_controller.h"
#include "packages/vehicle/driving_camera.h"
#include "packages/vehicle/driving_controls.h"
#include "packages/vehicle/engine_sound.h"
#include "packages/vehicle/trailer.h"

namespace hv::vehicle {

// The bases DrivingControl and PressedControl are not added; a new component needs its own line
// here.
void registerVehicleTypes() {
  auto& r = Registry::global();
  // The car and what it pulls
  r.add(CarController::staticType());
  r.add(Trailer::staticType());
  // Camera and sound
  r.add(DrivingCamera::staticType());
  r.add(CameraDragArea::staticType());
  r.add(EngineSound::staticType());
  // On-screen controls
  r.add(PedalButton::staticType());
  r.add(SteerButton::staticType());
  r.add(HandbrakeButton::staticType());
  r.add(SteeringWheel::staticType());
  r.add(GearIndicator::staticType());
  r.add(DrivingCanvas::staticType());
  // The address is handed over, which is sound because the variable has static storage.
  Statics::global().addInt("ControllerMode.mobileController", &ControllerMode::mobileController);
}

}  // namespace hv::vehicle
