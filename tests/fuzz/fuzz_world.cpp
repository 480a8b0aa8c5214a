/*
 * A function-local static builds the world on the first call and owns it until the process exits.
 */
#include "tests/fuzz/fuzz_world.h"

#include <string>

#include "tests/support/headless_world.h"

namespace fuzzing {

hv::World& fuzzWorld() {
  static std::unique_ptr<hv::World> world =
      testing_support::makeHeadlessWorld(std::string(HARVONA_SOURCE_DIR) + "/content", "no network while fuzzing");
  return *world;
}

}  // namespace fuzzing
