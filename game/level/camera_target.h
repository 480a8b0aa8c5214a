#pragma once
namespace harvona {
// Points every driving camera at the tractor the player chose; a step of the
// game's start-up, kept out of type registration.
void aimDrivingCameraAtChosenTractor();
}  // namespace harvona
