#pragma once

namespace harvona {

// The level controller, the vehicle entry and the scripts around them.
void registerLevelTypes();

}  // namespace harvona
