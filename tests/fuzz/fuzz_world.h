#pragma once
// The game's world as the fuzz targets use it: the game's own content, headless,
// progress in memory, no network. Made once per process; inputs share it.
#include <memory>

#include "engine/core/world.h"

namespace fuzzing {

hv::World& fuzzWorld();

}  // namespace fuzzing
