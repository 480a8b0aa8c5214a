/*
 * Drives a playhead over one clip and writes the sampled values to the targets bound in onCreate.
 * The controls change the playhead and bump generation_, while onUpdate passes the frame time to
 * advance, with hooks that pose, fire events and tell whether to go on.
 */
#include "engine/anim/animation.h"

#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace hv {

std::string Animation::owner() const { return "Animation on '" + object().path() + "'"; }

void Animation::pose(float t) {
  // Before onCreate has bound the targets, playing moves only the playhead.
  if (bound_) targets_.apply(0, clip, t);
}

void Animation::play() {
  ++generation_;
  head_.start();
  pose(0.0f);
}

void Animation::stop() {
  ++generation_;
  head_.playing = false;
}

void Animation::rewind() {
  ++generation_;
  head_.time = 0.0f;
  head_.nextEvent = 0;
  if (bound_) targets_.restoreInitial();
  pose(0.0f);
}

void Animation::onCreate() {
  // Sampling searches the keys by time, so they must be in order before the first pose.
  clip.sort();
  targets_.bind(object(), {&clip}, owner());
  bound_ = true;
}

void Animation::onEnable() {
  if (playAutomatically) play();
}

void Animation::onUpdate() {
  // An event may call play, which leaves playing true; only the changed number shows that the
  // playhead was restarted under the running advance.
  const unsigned generation = generation_;
  PlaybackHooks hooks{
      [this](float t) { pose(t); },
      [this](const ClipEvent& e) { callEvent(object(), e, owner()); },
      [this, generation] { return generation_ == generation && head_.playing && isActiveAndEnabled(); },
  };
  advance(head_, clip, world().time.deltaTime, hooks);
}

const TypeInfo& Animation::staticType() {
  static const TypeInfo info = TypeBuilder<Animation>("Animation")
                                   .field("clip", &Animation::clip)
                                   .field("playAutomatically", &Animation::playAutomatically)
                                   .method("Play", &Animation::play)
                                   .method("Stop", &Animation::stop)
                                   .method("Rewind", &Animation::rewind)
                                   .build();
  return info;
}

}  // namespace hv
