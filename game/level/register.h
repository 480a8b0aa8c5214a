#pragma once

namespace harvona {

// Registers the level's classes and statics by name (the level controller,
// the route, the field work, parking, traffic, the minimap); idempotent.
void registerLevelTypes();

}  // namespace harvona
