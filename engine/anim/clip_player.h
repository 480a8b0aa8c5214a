#pragma once
// What Animation and AnimationController share: finding the objects a clip moves,
// remembering their values for rewind, writing sampled values, and moving a
// playhead through a clip while firing its events.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"

namespace hv {

class Image;
class Text;

// The properties that a set of clips animates under one root object.
class ClipTargets {
public:
  // Finds every track's target under `root` and keeps the value each property has
  // now. A missing object, or a colour track without an Image or Text, is a content
  // fault: logged as a warning naming `owner`, and that track does nothing.
  void bind(SceneObject& root, const std::vector<const AnimationClip*>& clips, std::string_view owner);
  // Writes the values of clip number `clipIndex` (as passed to bind) at time t.
  void apply(size_t clipIndex, const AnimationClip& clip, float t);
  // Puts back the values kept by bind.
  void restoreInitial();

private:
  struct Target {
    Ref<SceneObject> object;
    TrackProperty property;
    Ref<Image> image;
    Ref<Text> text;
    glm::vec4 initial{0.0f};
  };
  glm::vec4 read(const Target& t) const;
  void write(Target& t, const glm::vec4& v);

  std::vector<Target> targets_;
  std::vector<std::vector<int>> trackTargets_;  // per clip, per track: index into targets_, or -1
};

// Where playback of one clip is, and which of this pass's events have fired.
struct Playhead {
  float time = 0.0f;
  size_t nextEvent = 0;
  bool playing = false;
  void start() {
    time = 0.0f;
    nextEvent = 0;
    playing = true;
  }
};

struct PlaybackHooks {
  std::function<void(float)> pose;              // write the clip's values at this time
  std::function<void(const ClipEvent&)> fire;   // call one event
  std::function<bool()> mayContinue;            // false once the owner was stopped, rewound or deactivated
};

// Moves `head` on by dt (nothing for dt <= 0). Every event reached fires once per
// pass, in time order, with the values of its time already written, also when dt
// jumps over several events or passes (at most kMaxPassesPerAdvance passes of a
// looping clip; a longer jump skips whole passes). A non-looping clip stops at its
// end. When `mayContinue` turns false the advance ends where it is.
inline constexpr int kMaxPassesPerAdvance = 1000;
void advance(Playhead& head, const AnimationClip& clip, float dt, const PlaybackHooks& hooks);

// Calls an event's method on the first component of `object` that has it; a
// missing method or a failed call is logged as a warning naming `owner`.
void callEvent(SceneObject& object, const ClipEvent& event, std::string_view owner);

}  // namespace hv
