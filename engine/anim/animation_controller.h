#pragma once
// Drives an object's animation from named boolean parameters: a set of states,
// each playing one clip, and transitions from a state to another when a parameter
// has a given value. The parameters a controller has are declared in the scene;
// setting an undeclared one is a content fault, logged as a warning and otherwise
// ignored. Parameters keep their values while the object is inactive.
#include <string>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/clip_player.h"

namespace hv {

struct AnimatorTransition {
  std::string to;         // state name
  std::string parameter;  // a declared bool
  bool value = true;      // taken when the parameter has this value
};

struct AnimatorState {
  std::string name;
  AnimationClip clip;
  bool isDefault = false;
  std::vector<AnimatorTransition> transitions;  // first match wins
};

// Reads the whole list so names can be checked against each other: unique state
// names, transitions to existing states, at most one default.
template <>
struct Codec<std::vector<AnimatorState>> {
  static constexpr const char* name = "states";
  static void read(std::vector<AnimatorState>& states, const nlohmann::json& j, RefContext& c);
  static nlohmann::json write(const std::vector<AnimatorState>& states, RefContext& c);
};

class AnimationController : public Component {
  HV_TYPE(AnimationController, Component)
public:
  std::vector<std::string> bools;          // declared parameter names
  std::vector<std::string> trueByDefault;  // those that start true; the rest start false
  std::vector<AnimatorState> states;       // the one marked default (else the first) starts

  void setBool(const std::string& name, bool value);
  bool getBool(const std::string& name) const;
  bool hasParameter(const std::string& name) const;
  const std::vector<char>& values() const { return values_; }

  // Back to the initial state: the animated properties as they were when this
  // component was created, parameters at their defaults, the default state playing
  // from time 0. Called by name as "Rewind".
  void rewind();
  // The state playing or last played; empty before the first enable or without states.
  std::string currentState() const;
  float stateTime() const { return head_.time; }
  // False once a non-looping state's clip has reached its end.
  bool isPlaying() const { return head_.playing; }

  void onCreate() override;
  void onEnable() override;
  void onUpdate() override;

private:
  int indexOf(const std::string& name) const;
  void ensureValues();
  bool defaultValue(const std::string& name) const;
  int defaultState() const;
  int stateIndex(const std::string& name) const;
  void enter(int state);
  std::string owner() const;

  std::vector<char> values_;  // parallel to `bools`, filled on first use
  ClipTargets targets_;
  Playhead head_;
  int current_ = -1;
  bool bound_ = false;
  unsigned generation_ = 0;  // bumped on entering a state and on rewind
};

}  // namespace hv
