#pragma once
// Scene pieces the tests and the benchmarks build alike; no test framework, so
// the benchmarks link them in builds without tests.
#include <string>

#include <glm/glm.hpp>

#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"

namespace testing_support {

// An object with a box collider and no body: ground, walls, trigger pads.
hv::SceneObject& staticBox(hv::World& world, const std::string& name, glm::vec3 pos, glm::vec3 size,
                           bool trigger = false);

// An object named "Mesh" drawing `kind` in `color`, placed and scaled under
// `parent` (the scene's roots when null).
hv::MeshRenderer& mesh(hv::World& world, hv::PrimitiveMesh kind, glm::vec3 at, glm::vec3 scale, glm::vec4 color,
                       hv::SceneObject* parent = nullptr);

}  // namespace testing_support
