/*
 * Links clip tracks to scene objects and moves a playhead through a clip, firing events on the
 * way. bind has to run first: it fills targets_ with one entry per object and property, and a map
 * from clip and track numbers to those entries. apply and restoreInitial then write through these.
 * advance touches no object itself but works through the caller's hooks, and callEvent finds and
 * calls the method an event names.
 */
#include "engine/anim/clip_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/guarded.h"
#include "engine/core/log.h"
#include "engine/ui/graphic.h"

namespace hv {

namespace {

// Summed frame times fall a little short of round numbers (60 x 1/60 < 1).
constexpr float kClipEpsilon = 1e-5f;

std::string formatTime(float t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", t);
  return buf;
}

}  // namespace

void ClipTargets::bind(SceneObject& root, const std::vector<const AnimationClip*>& clips, std::string_view owner) {
  targets_.clear();
  trackTargets_.assign(clips.size(), {});
  for (size_t c = 0; c < clips.size(); ++c) {
    for (const Track& track : clips[c]->tracks) {
      int index = -1;
      SceneObject* object = track.path.empty() ? &root : root.find(track.path);
      const std::string what = std::string(trackPropertyName(track.property)) + " track";
      if (!object) {
        logWarning(Module::Anim, std::string(owner) + ": " + what + ": no object at '" + track.path + "'");
      } else {
        // Tracks of several clips that move the same property of one object share a single target,
        // so its initial value is kept once.
        auto same = [&](const Target& t) { return t.object.get() == object && t.property == track.property; };
        auto it = std::find_if(targets_.begin(), targets_.end(), same);
        if (it != targets_.end()) {
          index = static_cast<int>(it - targets_.begin());
        } else {
          Target t{object, track.property, nullptr, nullptr};
          bool colour = track.property == TrackProperty::Color || track.property == TrackProperty::Alpha;
          if (colour) {
            t.image = object->getComponent<Image>();
            if (!t.image) t.text = object->getComponent<Text>();
          }
          if (colour && !t.image && !t.text) {
            logWarning(Module::Anim,
                       std::string(owner) + ": " + what + ": '" + object->path() + "' has no Image or Text");
          } else {
            t.initial = read(t);
            index = static_cast<int>(targets_.size());
            targets_.push_back(std::move(t));
          }
        }
      }
      // Pushed even when it is -1, so that positions in the map stay equal to track numbers.
      trackTargets_[c].push_back(index);
    }
  }
}

glm::vec4 ClipTargets::read(const Target& t) const {
  SceneObject* o = t.object.get();
  if (!o) return glm::vec4(0.0f);
  switch (t.property) {
    case TrackProperty::Position: return glm::vec4(o->transform().localPosition(), 0.0f);
    case TrackProperty::Scale: return glm::vec4(o->transform().localScale(), 0.0f);
    case TrackProperty::Active: return glm::vec4(o->activeSelf() ? 1.0f : 0.0f);
    case TrackProperty::Color:
    case TrackProperty::Alpha: {
      glm::vec4 c = t.image ? t.image->color : t.text ? t.text->color : glm::vec4(0.0f);
      // Alpha moves to the first component, where one-number keys hold their value: a colour of
      // (1, 1, 1, 0.5) reads as (0.5, 0, 0, 0).
      return t.property == TrackProperty::Alpha ? glm::vec4(c.w, 0.0f, 0.0f, 0.0f) : c;
    }
  }
  return glm::vec4(0.0f);
}

void ClipTargets::write(Target& t, const glm::vec4& v) {
  SceneObject* o = t.object.get();
  if (!o) return;
  Transform& tr = o->transform();
  glm::vec4* colour = t.image ? &t.image->color : t.text ? &t.text->color : nullptr;
  // Writes only on change: a moved transform counts as a teleport for physics.
  switch (t.property) {
    case TrackProperty::Position:
      if (tr.localPosition() != glm::vec3(v)) tr.setLocalPosition(glm::vec3(v));
      break;
    case TrackProperty::Scale:
      if (tr.localScale() != glm::vec3(v)) tr.setLocalScale(glm::vec3(v));
      break;
    case TrackProperty::Active: o->setActive(v.x >= 0.5f); break;
    case TrackProperty::Color:
      if (colour) *colour = v;
      break;
    case TrackProperty::Alpha:
      if (colour) colour->w = v.x;
      break;
  }
}

void ClipTargets::apply(size_t clipIndex, const AnimationClip& clip, float t) {
  if (clipIndex >= trackTargets_.size()) return;
  const auto& map = trackTargets_[clipIndex];
  for (size_t i = 0; i < clip.tracks.size() && i < map.size(); ++i)
    if (map[i] >= 0) write(targets_[map[i]], clip.tracks[i].sample(t));
}

void ClipTargets::restoreInitial() {
  for (auto& t : targets_) write(t, t.initial);
}

// Each turn of the loop covers one pass of the clip. With length 1, the head at 0.9 and dt 0.3,
// the first turn fires events up to 1 and leaves 0.2, and the second poses at 0.2.
void advance(Playhead& head, const AnimationClip& clip, float dt, const PlaybackHooks& hooks) {
  if (!head.playing || !(dt > 0.0f)) return;
  const float length = std::max(clip.length, 0.0f);
  // A clip of zero length is never looped, since its passes would use up no time.
  const bool loop = clip.loop && length > 0.0f;
  float remaining = dt;
  for (int pass = 0;; ++pass) {
    const float target = head.time + remaining;
    const float end = std::min(target, length);
    while (head.nextEvent < clip.events.size() && clip.events[head.nextEvent].time <= end + kClipEpsilon) {
      const ClipEvent event = clip.events[head.nextEvent];  // the call may change the clip
      // The tolerance can let an event fire slightly early, so the head moves up to the event's
      // time; it never moves back.
      head.time = std::max(head.time, event.time);
      hooks.pose(head.time);
      if (!hooks.mayContinue()) return;
      // Counted before the call, because the handler may restart the playhead; counting afterwards
      // would skip the new pass's first event.
      ++head.nextEvent;
      hooks.fire(event);
      if (!hooks.mayContinue()) return;
    }
    if (target < length - kClipEpsilon) {
      head.time = target;
      hooks.pose(target);
      return;
    }
    remaining = std::max(target - length, 0.0f);
    if (!loop) {
      head.time = length;
      head.playing = false;
      hooks.pose(length);
      return;
    }
    head.time = 0.0f;
    head.nextEvent = 0;
    // At the pass limit whole lengths are dropped: 10.2 left over with length 0.5 becomes about
    // 0.2.
    if (pass + 1 >= kMaxPassesPerAdvance) remaining = std::fmod(remaining, length);
  }
}

void callEvent(SceneObject& object, const ClipEvent& event, std::string_view owner) {
  Component* target = nullptr;
  for (const auto& c : object.components())
    if (c->type().method(event.method)) {
      target = c.get();
      break;
    }
  const std::string where = std::string(owner) + ": event '" + event.method + "' at " + formatTime(event.time) + " s: ";
  if (!target) {
    logWarning(Module::Anim, where + "no component of '" + object.path() + "' has that method");
    return;
  }
  std::string error;
  if (auto failure = failureOf([&] { error = callMethod(*target, event.method, event.arg); }))
    error = failure->empty() ? "threw" : *failure;
  if (!error.empty()) logWarning(Module::Anim, where + error);
}

}  // namespace hv
