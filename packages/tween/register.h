#pragma once
namespace hv::tween {
// Registers the tween package's component classes by name; idempotent.
void registerTweenTypes();
}  // namespace hv::tween
