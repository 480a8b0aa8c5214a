#pragma once
// A keyframed clip: tracks that move properties of objects under the animated
// object, a length, looping, and events that call methods by name at set times.
// The scene format is described in docs/animation.md.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/type.h"

namespace hv {

enum class TrackProperty {
  Position,  // local position, 3 numbers
  Scale,     // local scale, 3 numbers
  Color,     // colour of the target's Image (or else Text), 4 numbers
  Alpha,     // only the alpha of that colour, 1 number
  Active,    // the target's own active flag, a bool; holds each key until the next
};

const char* trackPropertyName(TrackProperty p);

struct Keyframe {
  float time = 0.0f;
  glm::vec4 value{0.0f};  // the first 1, 3 or 4 components are used; active is 0 or 1
};

struct Track {
  std::string path;  // relative to the animated object; "" is the object itself
  TrackProperty property = TrackProperty::Position;
  std::vector<Keyframe> keys;  // at least one, in time order

  // Linear between keys (a step for active); the first or last key outside them.
  glm::vec4 sample(float t) const;
};

struct ClipEvent {
  float time = 0.0f;
  std::string method;
  MethodArg arg;  // none, int, float or string
};

struct AnimationClip {
  float length = 0.0f;
  bool loop = false;
  std::vector<Track> tracks;
  std::vector<ClipEvent> events;  // in time order; equal times keep their written order

  // Puts keys and events in time order, for clips built in code.
  void sort();
  bool empty() const { return tracks.empty() && events.empty(); }
};

// Reads and checks the whole clip at load; a fault names where it is, e.g.
// "tracks[0].keys[1]: expected 3 numbers".
template <>
struct Codec<AnimationClip> {
  static constexpr const char* name = "clip";
  static void read(AnimationClip& clip, const nlohmann::json& j, RefContext& c);
  static nlohmann::json write(const AnimationClip& clip, RefContext& c);
};

}  // namespace hv
