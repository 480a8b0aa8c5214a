#pragma once
// What the built-in driver reads off the scene, as a player reads the screen:
// where the farmer, the tractor, the next checkpoint, the field's patches, the
// trolley and the bay are, the speedometer, and which button or dialog shows.
// Reading only: nothing here changes the game.
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/world.h"

namespace hv::vehicle {
class CarController;
}

namespace harvona::autoplay {

struct Pose {
  glm::vec3 position{0.0f};
  glm::vec3 forward{0.0f, 0.0f, 1.0f};  // flat, unit
  float speedKmh = 0.0f;                // along forward; negative backing
  float steer = 0.0f;                   // where the wheels stand, -1..1
};

class Sight {
public:
  Sight(hv::World& world, int tractor) : world_(world), tractor_(tractor) {}

  hv::SceneObject* tractor() const;
  hv::vehicle::CarController* car() const;
  Pose tractorPose() const;
  hv::SceneObject* farmer() const;
  // Where the farmer stands to reach the door.
  std::optional<glm::vec3> door() const;
  // The direction the farmer's keys walk "up" in, flat.
  glm::vec3 farmerCameraForward() const;

  hv::SceneObject* doorButton() const;
  hv::SceneObject* objectiveButton() const;
  bool seated() const;
  bool won() const;
  // Empty while the level goes on; else what the failure screen says.
  std::string lost() const;

  // The next point the direction arrow shows, and whether it is the route's last.
  std::optional<glm::vec3> nextCheckpoint() const;
  bool atRouteEnd() const;

  bool fieldLevel() const;
  // Centres of the patches still to work.
  std::vector<glm::vec3> openPatches() const;
  int patchesLeft() const;
  // Where the implement works, relative to the tractor (x right, z forward), and its width.
  glm::vec2 implementOffset() const;
  float implementWidth() const;
  hv::SceneObject* lowerImplementButton() const;
  bool implementLowered() const;

  // The trolley waiting to be coupled: the spot the hitch must reach.
  std::optional<glm::vec3> waitingTrolley() const;
  std::optional<glm::vec3> hitch() const;
  bool trolleyCoupled() const;

  // Whether a car of the town's traffic stands or drives on the tractor's way in
  // the next few metres (ahead, or behind when backing).
  bool trafficInTheWay(const Pose& pose) const;

  // The bay's centre and its length along its own forward axis.
  std::optional<glm::vec3> bay() const;
  bool parkingShown() const;

private:
  hv::World& world_;
  int tractor_;
};

// Flat angle (radians) from `forward` to the direction of `to`, positive to the right.
float bearing(glm::vec3 forward, glm::vec3 to);

}  // namespace harvona::autoplay
