#include "packages/splines/spline.h"

#include <algorithm>
#include <cmath>

namespace hv::splines {

namespace {

// Samples at most this far apart (and a few per segment at least): the straight
// steps between them keep the speed within a fraction of a percent and lie
// within a millimetre of the curve on the bends that roads have.
constexpr float kSampleSpacing = 0.1f;
constexpr int kMinSamples = 32, kMaxSamples = 4096;

float knot(float t, glm::vec3 a, glm::vec3 b) { return t + std::max(std::sqrt(glm::length(b - a)), 1e-4f); }

// Barry and Goldman's pyramid for the centripetal curve between p1 and p2.
glm::vec3 centripetal(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, float u) {
  const float t0 = 0.0f, t1 = knot(t0, p0, p1), t2 = knot(t1, p1, p2), t3 = knot(t2, p2, p3);
  const float t = t1 + (t2 - t1) * u;
  const glm::vec3 a1 = ((t1 - t) * p0 + (t - t0) * p1) / (t1 - t0);
  const glm::vec3 a2 = ((t2 - t) * p1 + (t - t1) * p2) / (t2 - t1);
  const glm::vec3 a3 = ((t3 - t) * p2 + (t - t2) * p3) / (t3 - t2);
  const glm::vec3 b1 = ((t2 - t) * a1 + (t - t0) * a2) / (t2 - t0);
  const glm::vec3 b2 = ((t3 - t) * a2 + (t - t1) * a3) / (t3 - t1);
  return ((t2 - t) * b1 + (t - t1) * b2) / (t2 - t1);
}

}  // namespace

Spline::Spline(std::vector<glm::vec3> points, bool closed) : points_(std::move(points)), closed_(closed) {
  if (!valid()) return;
  samples_.push_back(evaluate(0.0f));
  table_.push_back(0.0f);
  for (int i = 0; i < segmentCount(); ++i) {
    const float chord = glm::length(control(i + 1) - control(i));
    const int n = std::clamp(static_cast<int>(std::ceil(chord / kSampleSpacing)), kMinSamples, kMaxSamples);
    for (int k = 1; k <= n; ++k) {
      const glm::vec3 p = evaluate(static_cast<float>(i) + static_cast<float>(k) / static_cast<float>(n));
      table_.push_back(table_.back() + glm::length(p - samples_.back()));
      samples_.push_back(p);
    }
  }
  // The direction at a sample: from the one before to the one after (round the
  // join of a closed curve, one-sided at an open one's ends).
  const int last = static_cast<int>(samples_.size()) - 1;
  tangents_.resize(samples_.size());
  for (int k = 0; k <= last; ++k) {
    int before = k - 1, after = k + 1;
    if (closed_) {
      if (before < 0) before = last - 1;  // the last sample is the first again
      if (after > last) after = 1;
    }
    const glm::vec3 d = samples_[std::min(after, last)] - samples_[std::max(before, 0)];
    const float l = glm::length(d);
    tangents_[k] = l > 1e-6f ? d / l : glm::vec3(0.0f, 0.0f, 1.0f);
  }
}

int Spline::segmentCount() const {
  const int n = static_cast<int>(points_.size());
  return closed_ ? n : n - 1;
}

glm::vec3 Spline::control(int i) const {
  const int n = static_cast<int>(points_.size());
  if (closed_) return points_[((i % n) + n) % n];
  // Open ends: a mirrored point beyond each end makes the curve leave straight.
  if (i < 0) return 2.0f * points_[0] - points_[1];
  if (i >= n) return 2.0f * points_[n - 1] - points_[n - 2];
  return points_[i];
}

glm::vec3 Spline::evaluate(float s) const {
  const int segments = segmentCount();
  int i = std::clamp(static_cast<int>(std::floor(s)), 0, segments - 1);
  const float u = std::clamp(s - static_cast<float>(i), 0.0f, 1.0f);
  return centripetal(control(i - 1), control(i), control(i + 1), control(i + 2), u);
}

float Spline::wrap(float distance) const {
  const float len = length();
  if (len <= 0.0f || !std::isfinite(distance)) return 0.0f;
  if (!closed_) return std::clamp(distance, 0.0f, len);
  const float d = std::fmod(distance, len);
  return d < 0.0f ? d + len : d;
}

int Spline::sampleBefore(float distance, float& share) const {
  const float d = wrap(distance);
  const auto next = std::upper_bound(table_.begin(), table_.end(), d);
  const int k = std::clamp(static_cast<int>(next - table_.begin()) - 1, 0, static_cast<int>(table_.size()) - 2);
  const float span = table_[k + 1] - table_[k];
  share = span > 0.0f ? std::clamp((d - table_[k]) / span, 0.0f, 1.0f) : 0.0f;
  return k;
}

glm::vec3 Spline::pointAt(float distance) const {
  if (!valid()) return glm::vec3(0.0f);
  float f = 0.0f;
  const int k = sampleBefore(distance, f);
  return samples_[k] + (samples_[k + 1] - samples_[k]) * f;
}

glm::vec3 Spline::tangentAt(float distance) const {
  glm::vec3 point, tangent;
  sample(distance, point, tangent);
  return tangent;
}

void Spline::sample(float distance, glm::vec3& point, glm::vec3& tangent) const {
  if (!valid()) {
    point = glm::vec3(0.0f);
    tangent = glm::vec3(0.0f, 0.0f, 1.0f);
    return;
  }
  float f = 0.0f;
  const int k = sampleBefore(distance, f);
  point = samples_[k] + (samples_[k + 1] - samples_[k]) * f;
  const glm::vec3 t = tangents_[k] + (tangents_[k + 1] - tangents_[k]) * f;
  const float l = glm::length(t);
  tangent = l > 1e-6f ? t / l : tangents_[k];
}

}  // namespace hv::splines
