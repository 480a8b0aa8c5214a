#pragma once
// The built-in driver's seat at one level: its hands, its eyes and its feel for
// the wheel, and the stages of a level it plays one frame at a time.
#include <memory>
#include <string>

#include "app/autoplay/hands.h"
#include "app/autoplay/sight.h"
#include "app/autoplay/steering.h"

namespace harvona::autoplay {

struct Player {
  Player(hv::World& w, int tractor) : world(w), hands(w), sight(w, tractor) {}
  hv::World& world;
  Hands hands;
  Sight sight;
  Steering steering;
  float dt = 1.0f / 60.0f;
};

// One stage of a level; `step` runs once per frame until it says it is done.
class Stage {
public:
  virtual ~Stage() = default;
  virtual const char* name() const = 0;
  // True once the stage's job is done; `problem` set means it cannot go on.
  virtual bool step(Player& p, std::string& problem) = 0;
};

std::unique_ptr<Stage> walkToTheDoor();      // farmer_walk.cpp
std::unique_ptr<Stage> getIn();              // farmer_walk.cpp
std::unique_ptr<Stage> confirmObjective();   // farmer_walk.cpp
std::unique_ptr<Stage> coupleTrolley();      // trolley_coupling.cpp
std::unique_ptr<Stage> followRoute(float cruiseKmh);  // route.cpp
std::unique_ptr<Stage> workField();          // field_lanes.cpp
std::unique_ptr<Stage> parkInBay(float cruiseKmh);    // parking.cpp

}  // namespace harvona::autoplay
