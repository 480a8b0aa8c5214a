#pragma once
// Shared set-ups for the level benchmarks: the shipped "GamePlay" scene with a
// level active and its tractor driving, more traffic and more radar markers.
#include <memory>

#include "engine/core/world.h"

namespace bench {

constexpr float kDt = 1.0f / 60.0f;

std::unique_ptr<hv::World> gameWorld();

// Loads "GamePlay" for `level` with tractor 0, hides the farmer and drives the
// tractor in a circle where the level's route ends (the field or the bay), past
// the level's freeze at 4 s. False when it would not load.
bool startDrivingLevel(hv::World& world, int level);

// Fills the town's loop with `cars` cars spaced evenly along it (copies of the
// first); false when the level has no traffic.
bool fillTraffic(hv::World& world, int cars);

// `count` marked objects under `parent` on a spiral out to 160 m: a third inside
// the radar distance, most on the rim, some beyond its reach.
void addMarkers(hv::World& world, hv::SceneObject* parent, int count);

}  // namespace bench
