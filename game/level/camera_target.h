#pragma once
namespace hv {
class World;
}

namespace harvona {
// Points the driving cameras of `world` at the tractor the player chose; a step
// of the game's start-up, kept out of type registration.
void aimDrivingCameraAtChosenTractor(hv::World& world);
}  // namespace harvona
