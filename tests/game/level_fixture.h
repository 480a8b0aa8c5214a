#pragma once
// A small level scene for the level controller's tests: 25 one-object level
// groups, four tractors with the child layout the set-up relies on, the dialogs,
// the objective panel and the rating popup.
#include <string>

#include <nlohmann/json.hpp>

namespace level_fixture {

// The scene as JSON; `withBodies` adds a physics body to every tractor.
nlohmann::json scene(bool withBodies = true);

inline std::string text(bool withBodies = true) { return scene(withBodies).dump(); }

}  // namespace level_fixture
