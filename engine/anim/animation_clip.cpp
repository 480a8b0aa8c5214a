/*
 * Turns clip JSON into an AnimationClip and back, and samples tracks at a given time. Reading
 * checks structure strictly and reports each fault with the place it was found, such as
 * "tracks[0].keys[2]"; the helpers throw FieldError and the codec's read assembles their results.
 * Both directions share one property table, which fixes each property's name and how many numbers
 * its value has. Sampling relies on keys ordered by time, which the reader enforces and
 * AnimationClip::sort restores for clips filled in by other means.
 */
#include "engine/anim/animation_clip.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/reflect.h"

namespace hv {

namespace {

using nlohmann::json;

struct PropertyName {
  TrackProperty property;
  const char* name;
  int size;  // numbers per key value; 0 for a bool
};

// A new property needs an entry here and a larger array size. The messages in readTrack spell out
// the names by hand and must be extended too.
constexpr std::array<PropertyName, 5> kProperties{{
    {TrackProperty::Position, "position", 3},
    {TrackProperty::Scale, "scale", 3},
    {TrackProperty::Color, "color", 4},
    {TrackProperty::Alpha, "alpha", 1},
    {TrackProperty::Active, "active", 0},
}};

const PropertyName& describe(TrackProperty p) {
  for (const auto& d : kProperties)
    if (d.property == p) return d;
  // A property without an entry is treated as position, so callers always get a valid reference.
  return kProperties[0];
}

FieldError at(const std::string& where, const std::string& what) { return FieldError(where + ": " + what); }

// Turns a misspelt key into an error instead of silently ignoring it. An empty `where` stands for
// the clip itself, whose message carries no place prefix.
void onlyKeys(const json& j, std::initializer_list<const char*> allowed, const std::string& where) {
  for (auto& [k, v] : j.items())
    if (std::none_of(allowed.begin(), allowed.end(), [&](const char* a) { return k == a; }))
      throw where.empty() ? FieldError("unknown key '" + k + "'") : at(where, "unknown key '" + k + "'");
}

float readTime(const json& j, const std::string& where) {
  if (!fitsFloat(j) || j.get<double>() < 0.0)
    throw at(where, "expected a time of 0 or more seconds");
  return j.get<float>();
}

// Every kind of value ends up in a vec4, filled from x on, with the unused components left at 0. A
// bool becomes 1 or 0 in x, so true reads as (1, 0, 0, 0).
glm::vec4 readValue(const json& j, const PropertyName& p, const std::string& where) {
  glm::vec4 v(0.0f);
  if (p.size == 0) {
    if (!j.is_boolean()) throw at(where, "expected a bool for " + std::string(p.name));
    v.x = j.get<bool>() ? 1.0f : 0.0f;
    return v;
  }
  auto finite = [](const json& n) { return fitsFloat(n); };
  if (p.size == 1) {
    if (!finite(j)) throw at(where, "expected a number for " + std::string(p.name));
    v.x = j.get<float>();
    return v;
  }
  const std::string want = "expected " + std::to_string(p.size) + " numbers for " + p.name;
  // The length must match exactly, so a color without its fourth number is refused and the loop
  // below never indexes past the array.
  if (!j.is_array() || static_cast<int>(j.size()) != p.size) throw at(where, want);
  for (int i = 0; i < p.size; ++i) {
    if (!finite(j[i])) throw at(where, want);
    v[i] = j[i].get<float>();
  }
  return v;
}

Track readTrack(const json& j, const std::string& where) {
  if (!j.is_object()) throw at(where, "a track is {\"path\", \"property\", \"keys\"}");
  onlyKeys(j, {"path", "property", "keys"}, where);
  Track t;
  if (auto p = j.find("path"); p != j.end()) {
    if (!p->is_string()) throw at(where + ".path", "expected a string");
    t.path = p->get<std::string>();
    // The parsed steps are thrown away; parsing here only makes a malformed path fail at load. An
    // empty path skips the check.
    std::vector<PathStep> steps;
    if (!t.path.empty() && !parsePath(t.path, steps)) throw at(where + ".path", "malformed path '" + t.path + "'");
  }
  auto prop = j.find("property");
  if (prop == j.end() || !prop->is_string()) throw at(where + ".property", "expected one of position, scale, color, alpha, active");
  const std::string name = prop->get<std::string>();
  auto d = std::find_if(kProperties.begin(), kProperties.end(), [&](const PropertyName& p) { return name == p.name; });
  if (d == kProperties.end())
    throw at(where + ".property", "unknown property '" + name + "' (position, scale, color, alpha, active)");
  t.property = d->property;
  auto keys = j.find("keys");
  // At least one key is guaranteed from here on; the codec's read calls keys.back() without
  // testing for an empty list.
  if (keys == j.end() || !keys->is_array() || keys->empty())
    throw at(where + ".keys", "expected an array of at least one [time, value]");
  for (size_t i = 0; i < keys->size(); ++i) {
    const std::string kw = where + ".keys[" + std::to_string(i) + "]";
    const json& k = (*keys)[i];
    if (!k.is_array() || k.size() != 2) throw at(kw, "expected [time, value]");
    Keyframe key{readTime(k[0], kw), readValue(k[1], *d, kw)};
    // Equal times are allowed, since they make a jump: times 0, 1, 1, 2 pass, while 0, 2, 1 is
    // refused at keys[2].
    if (!t.keys.empty() && key.time < t.keys.back().time)
      throw at(kw, "key times must not go down");
    t.keys.push_back(key);
  }
  return t;
}

ClipEvent readEvent(const json& j, const std::string& where) {
  if (!j.is_object()) throw at(where, "an event is {\"time\", \"method\"[, \"arg\"]}");
  onlyKeys(j, {"time", "method", "arg"}, where);
  ClipEvent e;
  // Tested first because indexing a const json object with a key it lacks is undefined behaviour.
  if (!j.contains("time")) throw at(where + ".time", "missing");
  e.time = readTime(j["time"], where + ".time");
  auto m = j.find("method");
  if (m == j.end() || !m->is_string() || m->get<std::string>().empty())
    throw at(where + ".method", "expected a method name");
  e.method = m->get<std::string>();
  if (auto a = j.find("arg"); a != j.end()) {
    // The int test comes before the float test so that a whole number such as 3 stays an int,
    // while 3.5 becomes a float.
    if (fitsInt(*a))
      e.arg = a->get<int>();
    else if (fitsFloat(*a))
      e.arg = a->get<float>();
    else if (a->is_string())
      e.arg = a->get<std::string>();
    else
      throw at(where + ".arg", "expected an int, a number or a string");
  }
  return e;
}

}  // namespace

const char* trackPropertyName(TrackProperty p) { return describe(p).name; }

// Holds the first value before the first key and the last value from the last key on; in between
// it blends linearly. With values 10 at time 1 and 20 at time 3, t = 1.5 gives f = 0.25 and so
// 12.5. The keys must be in time order for the binary search.
glm::vec4 Track::sample(float t) const {
  if (keys.empty()) return glm::vec4(0.0f);
  // First key later than t; equal times make a jump, the later key winning from then on.
  auto next = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
  if (next == keys.begin()) return keys.front().value;
  if (next == keys.end()) return keys.back().value;
  const Keyframe& a = *(next - 1);
  const Keyframe& b = *next;
  // On and off have no values between them, so the earlier key holds until the next one is
  // reached.
  if (property == TrackProperty::Active) return a.value;
  const float span = b.time - a.time;
  const float f = span > 0.0f ? (t - a.time) / span : 1.0f;
  return a.value + (b.value - a.value) * f;
}

// The sorts are stable: keys at the same time keep their order, which decides the direction of a
// jump, and events at the same time keep theirs.
void AnimationClip::sort() {
  for (auto& t : tracks)
    std::stable_sort(t.keys.begin(), t.keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
  std::stable_sort(events.begin(), events.end(), [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
}

void Codec<AnimationClip>::read(AnimationClip& clip, const json& j, RefContext&) {
  if (!j.is_object()) throw FieldError("a clip is {\"length\", \"loop\", \"tracks\", \"events\"}");
  onlyKeys(j, {"length", "loop", "tracks", "events"}, "");
  // Everything is read into a local clip and moved over at the end, so an exception leaves the
  // caller's clip untouched. Keys absent from the JSON take the defaults of a new clip, not the
  // old clip's values.
  AnimationClip out;
  if (auto l = j.find("loop"); l != j.end()) {
    if (!l->is_boolean()) throw at("loop", "expected a bool");
    out.loop = l->get<bool>();
  }
  if (auto ts = j.find("tracks"); ts != j.end()) {
    if (!ts->is_array()) throw at("tracks", "expected an array");
    for (size_t i = 0; i < ts->size(); ++i) out.tracks.push_back(readTrack((*ts)[i], "tracks[" + std::to_string(i) + "]"));
  }
  if (auto es = j.find("events"); es != j.end()) {
    if (!es->is_array()) throw at("events", "expected an array");
    for (size_t i = 0; i < es->size(); ++i) out.events.push_back(readEvent((*es)[i], "events[" + std::to_string(i) + "]"));
  }
  // The latest key or event gives the length when none is stated: keys ending at 2 and an event at
  // 2.5 make 2.5. With neither tracks nor events it is 0.
  float last = 0.0f;
  for (const auto& t : out.tracks) last = std::max(last, t.keys.back().time);
  for (const auto& e : out.events) last = std::max(last, e.time);
  if (auto l = j.find("length"); l != j.end()) {
    out.length = readTime(*l, "length");
    // Anything later than the end would never be reached.
    for (size_t i = 0; i < out.tracks.size(); ++i)
      if (out.tracks[i].keys.back().time > out.length)
        throw at("tracks[" + std::to_string(i) + "].keys", "a key lies past the clip's length");
    for (size_t i = 0; i < out.events.size(); ++i)
      if (out.events[i].time > out.length)
        throw at("events[" + std::to_string(i) + "].time", "lies past the clip's length");
  } else {
    out.length = last;
  }
  // Placed after both branches so that a derived length of 0 is caught as well, as with a looping
  // clip whose only key is at time 0.
  if (out.loop && out.length <= 0.0f) throw at("length", "a looping clip needs a length above 0");
  // Keys were already checked for order, but events may be listed in any order in the JSON.
  out.sort();
  clip = std::move(out);
}

json Codec<AnimationClip>::write(const AnimationClip& clip, RefContext&) {
  json j;
  // Always written, so reading the result back uses this length instead of deriving one, and
  // refuses keys or events beyond it.
  j["length"] = clip.length;
  j["loop"] = clip.loop;
  json tracks = json::array();
  for (const auto& t : clip.tracks) {
    const PropertyName& d = describe(t.property);
    json keys = json::array();
    for (const auto& k : t.keys) {
      // Starts as null; the first push_back below turns it into an array, giving position, scale
      // and color the list form that readValue expects.
      json v;
      if (d.size == 0)
        v = k.value.x != 0.0f;
      else if (d.size == 1)
        v = k.value.x;
      else
        for (int i = 0; i < d.size; ++i) v.push_back(k.value[i]);
      keys.push_back(json::array({k.time, v}));
    }
    tracks.push_back({{"path", t.path}, {"property", d.name}, {"keys", keys}});
  }
  j["tracks"] = tracks;
  json events = json::array();
  for (const auto& e : clip.events) {
    json ev{{"time", e.time}, {"method", e.method}};
    // At most one of these three matches. If the argument holds none of the types, the event is
    // written without "arg", which readEvent accepts.
    if (auto* i = std::get_if<int>(&e.arg)) ev["arg"] = *i;
    if (auto* f = std::get_if<float>(&e.arg)) ev["arg"] = *f;
    if (auto* s = std::get_if<std::string>(&e.arg)) ev["arg"] = *s;
    events.push_back(ev);
  }
  j["events"] = events;
  return j;
}

}  // namespace hv
