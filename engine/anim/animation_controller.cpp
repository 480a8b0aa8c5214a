/*
 * Reads the list of states from JSON into checked data and, each frame, chooses which state's clip
 * plays on the object. onCreate sorts the clips and binds their targets, the first enable enters
 * the default state, and onUpdate takes at most one transition before moving the playhead. The
 * index current_ picks both the state and the clip bound under the same number, so the order of
 * states has to stay as it was at onCreate. The counter generation_ lets an advance in progress
 * notice that an event has rewound the controller.
 */
#include "engine/anim/animation_controller.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace hv {

namespace {

using nlohmann::json;

FieldError at(const std::string& where, const std::string& what) { return FieldError(where + ": " + what); }

// Throws on the first key outside the allowed list, so a misspelt optional key such as
// "transition" is reported instead of being silently ignored.
void onlyKeys(const json& j, std::initializer_list<const char*> allowed, const std::string& where) {
  for (auto& [k, v] : j.items())
    if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return k == a; }))
      throw at(where, "unknown key '" + k + "'");
}

AnimatorTransition readTransition(const json& j, const std::string& where) {
  if (!j.is_object()) throw at(where, "a transition is {\"to\", \"when\"[, \"is\"]}");
  onlyKeys(j, {"to", "when", "is"}, where);
  AnimatorTransition t;
  if (!j.contains("to") || !j["to"].is_string()) throw at(where + ".to", "expected a state name");
  if (!j.contains("when") || !j["when"].is_string()) throw at(where + ".when", "expected a parameter name");
  t.to = j["to"].get<std::string>();
  t.parameter = j["when"].get<std::string>();
  // Without "is" the struct's default of true stands: {"to": "run", "when": "moving"} is taken
  // while moving is true.
  if (auto is = j.find("is"); is != j.end()) {
    if (!is->is_boolean()) throw at(where + ".is", "expected a bool");
    t.value = is->get<bool>();
  }
  return t;
}

}  // namespace

void Codec<std::vector<AnimatorState>>::read(std::vector<AnimatorState>& states, const json& j, RefContext& c) {
  if (!j.is_array()) throw FieldError("expected an array of states");
  std::vector<AnimatorState> out;
  for (size_t i = 0; i < j.size(); ++i) {
    const std::string where = "[" + std::to_string(i) + "]";
    const json& s = j[i];
    if (!s.is_object()) throw at(where, "a state is {\"name\", \"clip\"[, \"default\", \"transitions\"]}");
    onlyKeys(s, {"name", "clip", "default", "transitions"}, where);
    AnimatorState st;
    if (!s.contains("name") || !s["name"].is_string() || s["name"].get<std::string>().empty())
      throw at(where + ".name", "expected a state name");
    st.name = s["name"].get<std::string>();
    // The list holds only the states read so far, so the fault is reported at the later of two
    // equal names.
    if (std::any_of(out.begin(), out.end(), [&](const AnimatorState& o) { return o.name == st.name; }))
      throw at(where + ".name", "a second state named '" + st.name + "'");
    // The clip may be left out, which gives an empty one. A fault inside it gains the state's
    // place in front, e.g. "[2].clip: tracks[0].keys[1]: expected 3 numbers".
    if (auto cl = s.find("clip"); cl != s.end()) {
      try {
        Codec<AnimationClip>::read(st.clip, *cl, c);
      } catch (const FieldError& e) {
        throw at(where + ".clip", e.what());
      }
    }
    if (auto d = s.find("default"); d != s.end()) {
      if (!d->is_boolean()) throw at(where + ".default", "expected a bool");
      st.isDefault = d->get<bool>();
      if (st.isDefault && std::any_of(out.begin(), out.end(), [](const AnimatorState& o) { return o.isDefault; }))
        throw at(where + ".default", "only one state can be the default");
    }
    if (auto ts = s.find("transitions"); ts != s.end()) {
      if (!ts->is_array()) throw at(where + ".transitions", "expected an array");
      for (size_t k = 0; k < ts->size(); ++k)
        st.transitions.push_back(readTransition((*ts)[k], where + ".transitions[" + std::to_string(k) + "]"));
    }
    out.push_back(std::move(st));
  }
  // Targets are checked only after every state has been read, because a transition may name a
  // state further down the list.
  for (size_t i = 0; i < out.size(); ++i)
    for (size_t k = 0; k < out[i].transitions.size(); ++k) {
      const std::string& to = out[i].transitions[k].to;
      const std::string where = "[" + std::to_string(i) + "].transitions[" + std::to_string(k) + "].to";
      if (std::none_of(out.begin(), out.end(), [&](const AnimatorState& o) { return o.name == to; }))
        throw at(where, "no state named '" + to + "'");
      // It would restart the state every frame while the condition holds.
      if (to == out[i].name) throw at(where, "a state cannot go to itself");
    }
  // Assigned last, so a fault anywhere above leaves the caller's list as it was.
  states = std::move(out);
}

json Codec<std::vector<AnimatorState>>::write(const std::vector<AnimatorState>& states, RefContext& c) {
  json out = json::array();
  for (const auto& s : states) {
    json j{{"name", s.name}, {"clip", Codec<AnimationClip>::write(s.clip, c)}};
    if (s.isDefault) j["default"] = true;
    json ts = json::array();
    for (const auto& t : s.transitions) ts.push_back({{"to", t.to}, {"when", t.parameter}, {"is", t.value}});
    j["transitions"] = ts;
    out.push_back(j);
  }
  return out;
}

std::string AnimationController::owner() const { return "AnimationController on '" + object().path() + "'"; }

int AnimationController::indexOf(const std::string& name) const {
  auto it = std::find(bools.begin(), bools.end(), name);
  return it == bools.end() ? -1 : static_cast<int>(it - bools.begin());
}

bool AnimationController::hasParameter(const std::string& name) const { return indexOf(name) >= 0; }

bool AnimationController::defaultValue(const std::string& name) const {
  return std::find(trueByDefault.begin(), trueByDefault.end(), name) != trueByDefault.end();
}

// Values are matched to names by position. Missing ones are appended with their defaults and
// surplus ones cut off, so with one value and three names the first value is kept and two defaults
// are added.
void AnimationController::ensureValues() {
  for (size_t i = values_.size(); i < bools.size(); ++i) values_.push_back(defaultValue(bools[i]) ? 1 : 0);
  values_.resize(bools.size());
}

void AnimationController::setBool(const std::string& name, bool value) {
  int i = indexOf(name);
  if (i < 0) {
    logWarning(Module::Anim, owner() + " has no parameter '" + name + "'");
    return;
  }
  ensureValues();
  values_[i] = value ? 1 : 0;
}

bool AnimationController::getBool(const std::string& name) const {
  int i = indexOf(name);
  if (i < 0) return false;
  // Before the values have been filled in, the declared default is the answer; a const method
  // cannot fill them itself.
  return static_cast<size_t>(i) < values_.size() ? values_[i] != 0 : defaultValue(name);
}

int AnimationController::stateIndex(const std::string& name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

// Falls back to state 0 when none is marked, and gives -1 only when there are no states.
int AnimationController::defaultState() const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].isDefault) return static_cast<int>(i);
  return states.empty() ? -1 : 0;
}

std::string AnimationController::currentState() const {
  return current_ >= 0 && static_cast<size_t>(current_) < states.size() ? states[current_].name : std::string();
}

// Poses the object at time 0 at once, but fires no events: those at time 0 wait for the next
// advance. A negative state stops the playhead, and nothing is posed before the targets are bound.
void AnimationController::enter(int state) {
  ++generation_;
  current_ = state;
  if (state < 0) {
    head_ = Playhead{};
    return;
  }
  head_.start();
  if (bound_) targets_.apply(state, states[state].clip, 0.0f);
}

void AnimationController::rewind() {
  ++generation_;
  // Clearing first makes ensureValues refill every parameter from its default; otherwise the
  // present values would be kept.
  values_.clear();
  ensureValues();
  // Must come before entering the default state, whose clip may have no track for a property that
  // another state has moved.
  if (bound_) targets_.restoreInitial();
  // Not yet created: the first enable enters the default state.
  if (bound_)
    enter(defaultState());
  else
    current_ = -1;
}

void AnimationController::onCreate() {
  std::vector<const AnimationClip*> clips;
  // Clips are collected in the order of states, so a state's index is also its clip index in
  // targets_. They are sorted first because playback walks the events in time order.
  for (auto& s : states) {
    s.clip.sort();
    clips.push_back(&s.clip);
  }
  targets_.bind(object(), clips, owner());
  bound_ = true;
  for (const auto& s : states)
    for (const auto& t : s.transitions)
      if (!hasParameter(t.parameter))
        logWarning(Module::Anim, owner() + ": state '" + s.name + "' goes to '" + t.to +
                                     "' on an undeclared parameter '" + t.parameter + "'");
  for (const auto& name : trueByDefault)
    if (!hasParameter(name))
      logWarning(Module::Anim, owner() + ": trueByDefault names an undeclared parameter '" + name + "'");
}

void AnimationController::onEnable() {
  // Enabling again later finds a state already set and carries on from where it was.
  if (current_ < 0 && !states.empty()) enter(defaultState());
}

// An undeclared parameter never triggers a transition. The explicit check matters because getBool
// gives false for unknown names, which would satisfy a transition that waits for false.
void AnimationController::onUpdate() {
  if (current_ < 0 || static_cast<size_t>(current_) >= states.size()) return;
  // One transition a frame: two states that lead to each other cannot spin.
  for (const auto& t : states[current_].transitions)
    if (hasParameter(t.parameter) && getBool(t.parameter) == t.value) {
      // A target that no longer exists is passed over and the next matching transition is tried.
      if (int next = stateIndex(t.to); next >= 0) {
        enter(next);
        break;
      }
    }
  // Copied because an event may call Rewind during the advance and change both members. If
  // generation 4 was copied and Rewind makes it 5, mayContinue turns false and the advance leaves
  // the restarted playhead alone.
  const int state = current_;
  const unsigned generation = generation_;
  PlaybackHooks hooks{
      [this, state](float t) { targets_.apply(state, states[state].clip, t); },
      [this](const ClipEvent& e) { callEvent(object(), e, owner()); },
      [this, generation] { return generation_ == generation && isActiveAndEnabled(); },
  };
  advance(head_, states[state].clip, world().time.deltaTime, hooks);
}

const TypeInfo& AnimationController::staticType() {
  static const TypeInfo info = TypeBuilder<AnimationController>("AnimationController")
                                   .field("bools", &AnimationController::bools)
                                   .field("trueByDefault", &AnimationController::trueByDefault)
                                   .field("states", &AnimationController::states)
                                   .method("Rewind", &AnimationController::rewind)
                                   .build();
  return info;
}

}  // namespace hv
