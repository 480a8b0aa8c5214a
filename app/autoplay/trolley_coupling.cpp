// Coupling: back the hitch slowly onto the waiting trolley's drawbar until the
// tractor's own trolley shows, then stand while the coupling settles.
#include "app/autoplay/player.h"

namespace harvona::autoplay {

namespace {

constexpr float kBackingKmh = -3.0f;
constexpr float kSettleSeconds = 0.8f;  // the hitch holds the tractor half a second

class CoupleTrolley : public Stage {
public:
  const char* name() const override { return "coupling the trolley"; }
  bool step(Player& p, std::string& problem) override {
    const Pose pose = p.sight.tractorPose();
    if (p.sight.trolleyCoupled()) {
      p.steering.stop(p.hands, pose);
      settled_ += p.dt;
      return settled_ >= kSettleSeconds;
    }
    auto trolley = p.sight.waitingTrolley();
    auto hitch = p.sight.hitch();
    if (!trolley || !hitch) {
      problem = "no trolley to couple";
      return false;
    }
    // The tail is aimed at the drawbar; backing straight on it brings the hitch there.
    p.steering.drive(p.hands, pose, *trolley, kBackingKmh, p.dt);
    return false;
  }

private:
  float settled_ = 0.0f;
};

}  // namespace

std::unique_ptr<Stage> coupleTrolley() { return std::make_unique<CoupleTrolley>(); }

}  // namespace harvona::autoplay
