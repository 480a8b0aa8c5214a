#pragma once
// What a contact event and a ray hit tell. The pointers are valid during the
// handler call (or until the next frame for a ray hit); keep a Ref<> to hold on.
#include <glm/glm.hpp>

namespace hv {

class Body;
class Collider;
class SceneObject;

struct Collision {
  Collider* collider = nullptr;  // the other collider
  SceneObject* object = nullptr; // its object
  Body* body = nullptr;          // the body carrying it, if any
  glm::vec3 point{0.0f};         // deepest contact point, world space
  glm::vec3 normal{0.0f};        // from the other collider towards this one
  glm::vec3 relativeVelocity{0.0f};  // the other's velocity minus this one's, before the step
  float impulse = 0.0f;          // total impulse the solver applied at the contact
};

struct RaycastHit {
  Collider* collider = nullptr;
  SceneObject* object = nullptr;  // the collider's object
  Body* body = nullptr;
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;
  float fraction = 0.0f;  // of the way from `from` to `to`
};

}  // namespace hv
