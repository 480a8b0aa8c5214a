#pragma once
namespace hv::character {
// Registers the character package's component classes by name; idempotent.
void registerCharacterTypes();
}  // namespace hv::character
