// The checkpoint chain: drive at the point the direction arrow shows until the
// arrow shows the route's last point.
#include "app/autoplay/player.h"

namespace harvona::autoplay {

namespace {

class FollowRoute : public Stage {
public:
  explicit FollowRoute(float cruiseKmh) : cruise_(cruiseKmh) {}
  const char* name() const override { return "following the route"; }
  bool step(Player& p, std::string& problem) override {
    if (p.sight.atRouteEnd()) return true;
    auto next = p.sight.nextCheckpoint();
    if (!next) {
      problem = "the direction arrow shows nothing";
      return false;
    }
    const Pose pose = p.sight.tractorPose();
    const float angle = bearing(pose.forward, *next - pose.position);
    p.steering.drive(p.hands, pose, *next, cornerSpeed(cruise_, angle, 6.0f), p.dt, p.sight.trafficInTheWay(pose));
    return false;
  }

private:
  float cruise_;
};

}  // namespace

std::unique_ptr<Stage> followRoute(float cruiseKmh) { return std::make_unique<FollowRoute>(cruiseKmh); }

}  // namespace harvona::autoplay
