#pragma once
namespace hv::vehicle {
// Registers the vehicle package's component classes by name; idempotent.
void registerVehicleTypes();
}  // namespace hv::vehicle
