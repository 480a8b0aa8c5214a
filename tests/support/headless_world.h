#pragma once
// The engine as tests and fuzz targets run it, with no gtest in it: the game's and
// engine's types registered, in-memory preferences, the Android bridge recording
// and web requests failing with `noNetwork` without touching the network.
#include <memory>
#include <string>

#include "engine/core/world.h"

namespace testing_support {

std::unique_ptr<hv::World> makeHeadlessWorld(const std::string& contentDir, const std::string& noNetwork);

}  // namespace testing_support
