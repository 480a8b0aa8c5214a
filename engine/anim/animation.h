#pragma once
// Plays one clip on its object in game time. Disabled, it stands still; enabled
// with playAutomatically, it plays from the start. Events call methods by name on
// the components of this object.
#include "engine/anim/animation_clip.h"
#include "engine/anim/clip_player.h"

namespace hv {

class Animation : public Component {
  HV_TYPE(Animation, Component)
public:
  AnimationClip clip;
  bool playAutomatically = true;

  // From time 0, also when already playing. Called by name as "Play".
  void play();
  // Stays where it is. "Stop".
  void stop();
  // The values the animated properties had when this component was created, then
  // the clip's values at time 0; playing goes on from there if it was. "Rewind".
  void rewind();
  bool isPlaying() const { return head_.playing; }
  float time() const { return head_.time; }

  void onCreate() override;
  void onEnable() override;
  void onUpdate() override;

private:
  void pose(float t);
  std::string owner() const;

  ClipTargets targets_;
  Playhead head_;
  bool bound_ = false;
  unsigned generation_ = 0;  // bumped by play, stop and rewind, so an event can tell
};

}  // namespace hv
