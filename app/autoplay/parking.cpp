// The bay: drive in, slowing down, stop with the tractor over the bay's middle
// and stand until the level is won; come back if the bay did not take it.
#include <cmath>

#include "app/autoplay/player.h"

namespace harvona::autoplay {

namespace {

constexpr float kSlowWithin = 15.0f;  // m from the bay's middle
constexpr float kCreepKmh = 5.0f;
constexpr float kStopWithin = 1.0f;   // m along the heading
constexpr float kRetryAfter = 2.0f;   // s standing outside the bay

class ParkInBay : public Stage {
public:
  explicit ParkInBay(float cruiseKmh) : cruise_(cruiseKmh) {}
  const char* name() const override { return "parking"; }
  bool step(Player& p, std::string& problem) override {
    auto bay = p.sight.bay();
    if (!bay) {
      problem = "no parking bay in the level";
      return false;
    }
    const Pose pose = p.sight.tractorPose();
    const glm::vec3 to = *bay - pose.position;
    const float ahead = glm::dot(glm::vec3(to.x, 0.0f, to.z), pose.forward);
    const float distance = std::hypot(to.x, to.z);
    if (standing_) {
      p.steering.stop(p.hands, pose);
      outside_ = p.sight.parkingShown() ? 0.0f : outside_ + p.dt;
      if (outside_ > kRetryAfter && std::abs(pose.speedKmh) < 0.5f) standing_ = false;
      return false;
    }
    if (std::abs(ahead) < kStopWithin && distance < 4.0f) {
      standing_ = true;
      outside_ = 0.0f;
      return false;
    }
    // Past the middle (or beside it), back up onto it.
    const float kmh = ahead < 0.0f && distance < kSlowWithin
                          ? -kCreepKmh
                          : (distance < kSlowWithin ? kCreepKmh
                                                    : cornerSpeed(cruise_, bearing(pose.forward, to), 6.0f));
    p.steering.drive(p.hands, pose, *bay, kmh, p.dt, p.sight.trafficInTheWay(pose));
    return false;
  }

private:
  float cruise_;
  bool standing_ = false;
  float outside_ = 0.0f;
};

}  // namespace

std::unique_ptr<Stage> parkInBay(float cruiseKmh) { return std::make_unique<ParkInBay>(cruiseKmh); }

}  // namespace harvona::autoplay
