#include "app/autoplay/field_lanes.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/autoplay/path.h"
#include "app/autoplay/player.h"

namespace harvona::autoplay {

namespace {

constexpr float kSameColumn = 0.3f;  // m
constexpr float kOverlap = 0.5f;     // m the implement must reach into a patch

std::vector<float> columns(const std::vector<glm::vec3>& patches) {
  std::vector<float> xs;
  for (const glm::vec3& p : patches) xs.push_back(p.x);
  std::sort(xs.begin(), xs.end());
  std::vector<float> out;
  for (float x : xs)
    if (out.empty() || x - out.back() > kSameColumn) out.push_back(x);
  return out;
}

}  // namespace

float patchSpacing(const std::vector<glm::vec3>& patches) {
  const std::vector<float> xs = columns(patches);
  float gap = 0.0f;
  for (size_t i = 1; i < xs.size(); ++i)
    if (gap == 0.0f || xs[i] - xs[i - 1] < gap) gap = xs[i] - xs[i - 1];
  return gap > 0.0f ? gap : 2.0f;
}

std::vector<glm::vec3> planLanes(const std::vector<glm::vec3>& patches, glm::vec3 tractor, const Implement& implement,
                                 float runIn) {
  if (patches.empty()) return {};
  const std::vector<float> xs = columns(patches);
  const float spacing = patchSpacing(patches);
  const float half = spacing / 2;
  float zMin = patches.front().z, zMax = zMin, y = patches.front().y;
  for (const glm::vec3& p : patches) {
    zMin = std::min(zMin, p.z);
    zMax = std::max(zMax, p.z);
  }
  // Columns one pass covers: the implement centred between the outer ones still
  // reaching `kOverlap` into each.
  const int perLane =
      std::max(1, static_cast<int>(std::floor((implement.width + spacing - 2 * kOverlap) / spacing)) + 1);
  std::vector<float> lanes;
  for (size_t i = 0; i < xs.size(); i += perLane) {
    const size_t last = std::min(xs.size(), i + perLane) - 1;
    lanes.push_back((xs[i] + xs[last]) / 2);
  }
  // Every other lane first, then the ones between: turns of two lanes' width or
  // more, which a tractor makes without backing up.
  std::vector<float> order;
  for (size_t i = 0; i < lanes.size(); i += 2) order.push_back(lanes[i]);
  for (size_t i = 1; i < lanes.size(); i += 2) order.push_back(lanes[i]);

  // Nearest lane first.
  if (!order.empty() && std::abs(order.back() - tractor.x) < std::abs(order.front() - tractor.x))
    std::reverse(order.begin(), order.end());
  std::vector<glm::vec3> points{tractor};
  float dir = tractor.z > (zMin + zMax) / 2 ? -1.0f : 1.0f;
  for (float lane : order) {
    // The tractor drives beside the implement's offset; facing -z its right is -x.
    const float x = lane - dir * implement.side;
    const float start = dir > 0 ? zMin - half - runIn : zMax + half + runIn;
    const float end = dir > 0 ? zMax + half + implement.back + 1.0f : zMin - half - implement.back - 1.0f;
    points.push_back({x, y, start});
    points.push_back({x, y, end});
    dir = -dir;
  }
  return points;
}

namespace {

constexpr float kLaneKmh = 12.0f;
constexpr float kTurnKmh = 5.0f;
constexpr float kRunIn = 9.0f;
constexpr float kLookahead = 4.0f;
constexpr float kLowerEvery = 1.0f;  // s between taps while the button does not answer

class WorkField : public Stage {
public:
  const char* name() const override { return "working the field"; }
  bool step(Player& p, std::string&) override {
    const Pose pose = p.sight.tractorPose();
    lowerImplement(p);
    if (!planned_) {
      const glm::vec2 off = p.sight.implementOffset();
      implement_ = {-off.y, off.x, p.sight.implementWidth()};
      planned_ = true;
    }
    if (path_.done()) {
      // Lanes again over what the last ones missed, until the field is won.
      const std::vector<glm::vec3> open = p.sight.openPatches();
      if (open.empty()) {
        p.steering.stop(p.hands, pose);
        return false;
      }
      path_ = Path(planLanes(open, pose.position, implement_, kRunIn));
    }
    const glm::vec3 aim = path_.aim(pose.position, kLookahead);
    const float angle = bearing(pose.forward, aim - pose.position);
    p.steering.drive(p.hands, pose, aim, cornerSpeed(kLaneKmh, angle, kTurnKmh), p.dt, p.sight.trafficInTheWay(pose));
    return false;
  }

private:
  void lowerImplement(Player& p) {
    if (p.sight.implementLowered()) return;
    sinceTap_ += p.dt;
    if (sinceTap_ < kLowerEvery) return;
    sinceTap_ = 0.0f;
    std::string why;
    p.hands.tap(p.sight.lowerImplementButton(), why);
  }

  bool planned_ = false;
  Implement implement_;
  Path path_;
  float sinceTap_ = kLowerEvery;
};

}  // namespace

std::unique_ptr<Stage> workField() { return std::make_unique<WorkField>(); }

}  // namespace harvona::autoplay
