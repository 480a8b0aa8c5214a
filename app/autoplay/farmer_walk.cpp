// On foot: the farmer walks to the tractor's door with the movement keys, taps
// the door button, and the objective is confirmed with its OK button.
#include <cmath>

#include "app/autoplay/player.h"

namespace harvona::autoplay {

namespace {

class WalkToTheDoor : public Stage {
public:
  const char* name() const override { return "walking to the tractor"; }
  bool step(Player& p, std::string& problem) override {
    hv::SceneObject* farmer = p.sight.farmer();
    auto door = p.sight.door();
    if (!farmer || !door) {
      problem = "no farmer or tractor in the level";
      return false;
    }
    hv::SceneObject* button = p.sight.doorButton();
    if (button && button->activeInHierarchy()) {
      p.hands.releaseAll();
      return true;
    }
    // The keys walk relative to the camera: split the way to the door into its
    // forward and sideways parts and hold the keys of the larger ones.
    const glm::vec3 to = *door - farmer->transform().position();
    const glm::vec3 f = p.sight.farmerCameraForward();
    const glm::vec3 right(f.z, 0.0f, -f.x);
    const float ahead = glm::dot(to, f), side = glm::dot(to, right);
    const float reach = std::max(std::abs(ahead), std::abs(side));
    p.hands.hold(hv::Key::W, ahead > 0.4f * reach && ahead > 0.05f);
    p.hands.hold(hv::Key::S, ahead < -0.4f * reach && ahead < -0.05f);
    p.hands.hold(hv::Key::D, side > 0.4f * reach && side > 0.05f);
    p.hands.hold(hv::Key::A, side < -0.4f * reach && side < -0.05f);
    return false;
  }
};

// Taps a button as soon as it can be pressed; done once `after` holds after the tap.
class TapWhenReady : public Stage {
public:
  TapWhenReady(const char* name, hv::SceneObject* (Sight::*button)() const, bool (*after)(const Player&))
      : name_(name), button_(button), after_(after) {}
  const char* name() const override { return name_; }
  bool step(Player& p, std::string&) override {
    if (tapped_) return after_(p);
    std::string why;
    tapped_ = p.hands.tap((p.sight.*button_)(), why);
    return false;
  }

private:
  const char* name_;
  hv::SceneObject* (Sight::*button_)() const;
  bool (*after_)(const Player&);
  bool tapped_ = false;
};

}  // namespace

std::unique_ptr<Stage> walkToTheDoor() { return std::make_unique<WalkToTheDoor>(); }

std::unique_ptr<Stage> getIn() {
  return std::make_unique<TapWhenReady>("getting in", &Sight::doorButton,
                                        [](const Player& p) { return p.sight.seated(); });
}

std::unique_ptr<Stage> confirmObjective() {
  return std::make_unique<TapWhenReady>("confirming the objective", &Sight::objectiveButton, [](const Player& p) {
    hv::SceneObject* ok = p.sight.objectiveButton();
    return ok && !ok->activeInHierarchy();
  });
}

}  // namespace harvona::autoplay
