/*
 * Runs the game from text: a line of input holds one JSON command and gets one line of JSON back.
 * The line passes through `handleLine`, which parses it, `handle`, which turns exceptions into
 * refusals, and `dispatch`, which picks the handler from the `commands` table. Handlers check
 * their arguments with the helpers at the top, throw `CommandError` when they cannot go on and
 * wrap their results with `ok`. They share one world, and the pointer commands also share the size
 * set by `window`, which decides how their coordinates map to the UI. `runDriver` loads the first
 * scene and then loops over the input.
 */
#include "app/driver.h"

#include "app/driver_ads.h"
#include "app/screen_probe.h"
#include "app/window_events.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/audio/sound_log.h"
#include "engine/content/json_nesting.h"
#include "engine/core/binding.h"
#include "engine/core/error_text.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/render/gl_renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"
#include "game/ads/orvane_ads_mediation.h"

namespace harvona {

using nlohmann::json;

namespace {

// A command that cannot be carried out; its text becomes the error answer.
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Lets reflected fields name scene objects by path: a path is resolved to an object of this world,
// and an object is written back as its path. It holds the world by reference and is made afresh
// for one command.
class WorldRefs : public hv::RefContext {
public:
  explicit WorldRefs(hv::World& w) : world_(w) {}
  hv::SceneObject* resolveObject(std::string_view path) override { return world_.findPath(path); }
  std::string pathOf(const hv::SceneObject& o) override { return o.path(); }

private:
  hv::World& world_;
};

// Fetches a required string. A missing key and a value of another type get the same error, so
// handlers use the result without a check of their own; an empty string passes.
std::string str(const json& c, const char* key) {
  auto it = c.find(key);
  if (it == c.end() || !it->is_string()) throw CommandError(std::string("\"") + key + "\" must be a string");
  return it->get<std::string>();
}

// A text of the command, quoted in an answer.
std::string quote(std::string_view text) { return "'" + hv::shownText(text) + "'"; }

// Integers beyond 64 bits parse as floats, so they are refused as not whole.
int64_t whole(const json& v, const char* key, int64_t lo, int64_t hi) {
  bool fits = false;
  // These are compared as `uint64_t`, because 2^63 would turn negative as `int64_t` and slip under
  // `hi`. A negative `lo` must not be cast, since -1 would become the largest value and refuse
  // everything, hence the test of `lo <= 0` first. `hi` is cast as it is, so it must not be
  // negative.
  if (v.is_number_unsigned()) {  // every integer of 0 or more
    const uint64_t u = v.get<uint64_t>();
    fits = u <= static_cast<uint64_t>(hi) && (lo <= 0 || u >= static_cast<uint64_t>(lo));
  } else if (v.is_number_integer()) {
    fits = v.get<int64_t>() >= lo && v.get<int64_t>() <= hi;
  }
  if (!fits)
    throw CommandError(std::string("\"") + key + "\" must be a whole number from " + std::to_string(lo) + " to " +
                       std::to_string(hi));
  // Cannot overflow: the value has passed the check against `hi`, itself an `int64_t`.
  return v.get<int64_t>();
}

// The optional form. An absent key gives the fallback, which is not held against the range; a key
// that is there, even as null, has to pass the full check.
int64_t whole(const json& c, const char* key, int64_t lo, int64_t hi, int64_t fallback) {
  auto it = c.find(key);
  return it == c.end() ? fallback : whole(*it, key, lo, hi);
}

// The limits of int are the range asked for, so the cast loses nothing: 2147483648 is refused
// rather than wrapped.
int int32(const json& v, const char* key) {
  return static_cast<int>(whole(v, key, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A number a float holds (converting a bigger double to float is undefined).
float toFloat(const json& v, const char* key) {
  if (!hv::fitsFloat(v)) throw CommandError(std::string("\"") + key + "\" must be a number within the range of a float");
  return v.get<float>();
}

// Shared by `active`, `find` and `tree`, so a key added here appears in the answers of all three.
json flags(const hv::SceneObject& o) {
  return {{"path", o.path()}, {"activeSelf", o.activeSelf()}, {"activeInHierarchy", o.activeInHierarchy()}};
}

// The body's keys are written after "ok", so a body with an "ok" of its own would replace the
// true.
json ok(json body = json::object()) {
  json out = {{"ok", true}};
  for (auto& [k, v] : body.items()) out[k] = v;
  return out;
}

json refusal(std::string_view why) { return {{"ok", false}, {"error", hv::errorLine(why)}}; }

// Texts in answers (log lines, names) may come from files as any bytes: what is
// not UTF-8 is replaced rather than thrown about.
std::string answerLine(const json& answer) { return answer.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

// Turns exceptions into error answers, so one bad command does not end the session. The inner try
// names syntax errors as such; the outer one takes what is left, such as a failure while the
// answer's text is built.
std::string Driver::handleLine(const std::string& line) {
  try {
    // The depth is measured on the raw text, before parsing, because the parsed value would nest
    // as deeply as the line does and recursive code that walks it needs stack for every level.
    if (hv::nestingBeyond(line, kMaxLineNesting) != std::string::npos)
      return answerLine(refusal("malformed JSON: nested deeper than " + std::to_string(kMaxLineNesting) + " levels"));
    json c;
    try {
      c = json::parse(line);
    } catch (const json::exception& e) {  // a syntax error, bytes that are not UTF-8, a number beyond a double
      return answerLine(refusal(std::string("malformed JSON: ") + e.what()));
    }
    return answerLine(handle(c));
  } catch (const std::exception& e) {
    return answerLine(refusal(std::string("cannot answer: ") + e.what()));
  }
}

// A `CommandError` and an exception from the engine or the JSON library end alike, as a refusal
// with their text. Changes a handler made to the world before it threw are not undone.
json Driver::handle(const json& c) {
  try {
    if (!c.is_object()) throw CommandError("a command is a JSON object");
    return dispatch(c);
  } catch (const std::exception& e) {
    return refusal(e.what());
  }
}

// The one list of commands: `dispatch` searches it and `commandNames` reads the names from it, so
// a new entry reaches both. It is built on first use and kept. The lambdas stand inside a member
// function, which gives them access to members such as `quit_` and `world_`. Where commands differ
// by little, they share a handler and pass it a flag or an event name.
const std::vector<Driver::Command>& Driver::commands() {
  static const std::vector<Command> table = {
      {"scene", [](Driver& d, const json&) { return d.cmdScene(); }},
      {"load", [](Driver& d, const json& c) { return d.cmdLoad(c); }},
      {"step", [](Driver& d, const json& c) { return d.cmdStep(c); }},
      {"click", [](Driver& d, const json& c) { return d.cmdButton(c, "click"); }},
      {"press", [](Driver& d, const json& c) { return d.cmdButton(c, "press"); }},
      {"release", [](Driver& d, const json& c) { return d.cmdButton(c, "release"); }},
      {"key", [](Driver& d, const json& c) { return d.cmdKey(c, false); }},
      {"hold", [](Driver& d, const json& c) { return d.cmdKey(c, true); }},
      {"active", [](Driver& d, const json& c) { return d.cmdActive(c); }},
      {"get", [](Driver& d, const json& c) { return d.cmdGetSet(c, false); }},
      {"set", [](Driver& d, const json& c) { return d.cmdGetSet(c, true); }},
      {"call", [](Driver& d, const json& c) { return d.cmdCall(c); }},
      {"static", [](Driver& d, const json& c) { return d.cmdStatic(c); }},
      {"pref", [](Driver& d, const json& c) { return d.cmdPref(c); }},
      {"setpref", [](Driver& d, const json& c) { return d.cmdSetPref(c); }},
      {"find", [](Driver& d, const json& c) { return d.cmdFind(c); }},
      {"tree", [](Driver& d, const json& c) { return d.cmdTree(c); }},
      {"log", [](Driver& d, const json& c) { return d.cmdLog(c); }},
      {"audio", [](Driver& d, const json& c) { return d.cmdAudio(c); }},
      {"services", [](Driver& d, const json&) { return d.cmdServices(); }},
      {"where", [](Driver& d, const json& c) { return d.cmdWhere(c); }},
      {"tap", [](Driver& d, const json& c) { return d.cmdTap(c); }},
      {"drag", [](Driver& d, const json& c) { return d.cmdDrag(c); }},
      {"screenshot", [](Driver& d, const json& c) { return d.cmdScreenshot(c); }},
      {"frame", [](Driver& d, const json&) { return d.cmdFrame(); }},
      {"drawn", [](Driver& d, const json& c) { return d.cmdDrawn(c); }},
      {"hit", [](Driver& d, const json& c) { return d.cmdHit(c); }},
      {"buttons", [](Driver& d, const json&) { return d.cmdButtons(); }},
      {"window", [](Driver& d, const json& c) { return d.cmdWindow(c); }},
      {"ads", [](Driver& d, const json&) { return ok(sandboxAdsOnScreen(d.world_)); }},
      {"ad", [](Driver&, const json& c) { return ok(sandboxAdAction(c)); }},
      {"sandbox", [](Driver&, const json& c) { return ok(sandboxNetworks(c)); }},
      {"debugger", [](Driver&, const json& c) { return ok(mediationDebugger(c)); }},
      {"quit",
       [](Driver& d, const json&) {
         // Sets a flag instead of leaving at once, so this command still gets its answer before
         // `runDriver` asks `quitRequested` again.
         d.quit_ = true;
         return ok();
       }},
  };
  return table;
}

std::vector<std::string> Driver::commandNames() {
  std::vector<std::string> names;
  for (const Command& command : commands()) names.emplace_back(command.name);
  return names;
}

// Names are compared exactly, upper and lower case included. A missing or unknown name throws, and
// `handle` makes the refusal of it.
json Driver::dispatch(const json& c) {
  const std::string cmd = str(c, "cmd");
  for (const Command& command : commands())
    if (command.name == cmd) return command.run(*this, c);
  throw CommandError("unknown command " + quote(cmd));
}

// Also forms the body of the answer to `step`, so a client that steps need not ask for the scene
// and the clocks separately.
json Driver::cmdScene() {
  const auto& t = world_.time;
  return ok({{"scene", world_.currentSceneName()},
             {"frame", t.frameCount},
             {"time", t.time},
             {"realTime", t.unscaledTime},
             {"timeScale", t.timeScale}});
}

// The name has to match an entry of the build order exactly. The check comes before the load, so a
// misspelt name leaves the current scene alone.
json Driver::cmdLoad(const json& c) {
  std::string name = str(c, "scene");
  const auto& order = world_.buildOrder();
  if (std::find(order.begin(), order.end(), name) == order.end())
    throw CommandError("scene " + quote(name) + " is not in the build list");
  world_.loadScene(name);
  return ok();
}

// Advances the game by a number of frames, or by seconds turned into such a number. `frames` wins
// when both are given, and with neither one frame runs. A count of 0 is accepted and just reports
// the state.
json Driver::cmdStep(const json& c) {
  double dt = 1.0 / 60.0;
  if (auto it = c.find("dt"); it != c.end()) {
    // Zero is refused because `seconds` is divided by dt further down; a whole second is still
    // allowed.
    if (!it->is_number() || !(it->get<double>() > 0 && it->get<double>() <= 1))
      throw CommandError("\"dt\" must be in (0, 1]");
    dt = it->get<double>();
  }
  int64_t frames = 1;
  if (auto f = c.find("frames"); f != c.end()) {
    frames = whole(*f, "frames", 0, kMaxStepFrames);
  } else if (auto s = c.find("seconds"); s != c.end()) {
    // Checked as a double: a huge count would not survive the conversion to a whole number.
    const double most = static_cast<double>(kMaxStepFrames) * dt;
    if (!s->is_number() || !(s->get<double>() >= 0 && s->get<double>() <= most))
      throw CommandError("\"seconds\" must be a number from 0 to " + json(most).dump() + " (" +
                         std::to_string(kMaxStepFrames) + " frames of dt)");
    // Rounded up so the time asked for is covered: 0.05 s at a dt of 0.02 is 2.5 and gives 3
    // frames. Taking off 1e-6 first keeps a rounding error, such as 6.0000000001, from costing a
    // seventh frame.
    frames = static_cast<int64_t>(std::ceil(s->get<double>() / dt - 1e-6));
  }
  for (int64_t i = 0; i < frames; ++i) {
    world_.step(static_cast<float>(dt));
    // Ends the run after the frame in which the game asks to quit. Fewer frames than asked may
    // have run then, and `quitRequested` in the answer tells the client why.
    if (world_.services.quitRequested()) break;
  }
  json out = cmdScene();
  out["quitRequested"] = world_.services.quitRequested();
  return out;
}

// Throws when the path leads nowhere, so handlers get a reference and need no null check. The
// object is looked up again for every command rather than remembered between them.
hv::SceneObject& Driver::object(const json& c) {
  std::string path = str(c, "path");
  hv::SceneObject* o = world_.findPath(path);
  if (!o) throw CommandError("no object at " + quote(path));
  return *o;
}

// "Type" or "Type[i]" for the i-th component of that type; "Transform" is the transform.
hv::Object& Driver::component(hv::SceneObject& o, const json& c) {
  const std::string given = str(c, "component");
  if (given == "Transform") return o.transform();
  const hv::PathStep step = hv::parsePathStep(given);
  // Brackets without a usable index are refused here, as a search for a type with brackets in its
  // name would end in a misleading error.
  if (step.index < 0 && given.find('[') != std::string::npos && given.back() == ']')
    throw CommandError("\"component\": " + quote(given) + " needs a whole number from 0 in its brackets");
  const std::string& name = step.name;
  // No index means the first match, the same as `[0]`.
  const int index = std::max(step.index, 0);
  int seen = 0;
  // A component's type is followed up through its bases, so the name of a base type finds derived
  // components too. The break counts a component once at most. For `Type[1]` the first match
  // raises `seen` from 0 to 1 and the second one is returned.
  for (auto& comp : o.components())
    for (const hv::TypeInfo* t = &comp->type(); t; t = t->base)
      if (t->name == name) {
        if (seen++ == index) return *comp;
        break;
      }
  throw CommandError(quote(o.path()) + " has no component " + quote(given));
}

// Serves `click`, `press` and `release`. The button is found by its path, with no point on the
// screen involved; `tap` is the command that goes by position. The four checks have errors of
// their own, so a client can tell a missing button from one that is switched off.
json Driver::cmdButton(const json& c, const std::string& event) {
  hv::SceneObject& o = object(c);
  auto* b = o.getComponent<hv::Button>();
  if (!b) throw CommandError(quote(o.path()) + " has no Button");
  if (!o.activeInHierarchy()) throw CommandError("button " + quote(o.path()) + " is inactive");
  if (!b->enabled()) throw CommandError("button " + quote(o.path()) + " is disabled");
  if (!b->interactable) throw CommandError("button " + quote(o.path()) + " is not interactable");
  if (event == "click") b->click();
  if (event == "press") b->press();
  if (event == "release") b->release();
  return ok();
}

// Serves `key` and `hold`. Only a hold reads `down`, and it has no default, so leaving it out is
// an error rather than a guess between pressing and letting go.
json Driver::cmdKey(const json& c, bool hold) {
  std::string name = str(c, "key");
  auto key = hv::keyFromName(name);
  if (!key) throw CommandError("unknown key " + quote(name));
  if (!hold) {
    world_.input.tap(*key);
    return ok();
  }
  auto down = c.find("down");
  if (down == c.end() || !down->is_boolean()) throw CommandError("\"down\" must be true or false");
  world_.input.hold(*key, down->get<bool>());
  return ok();
}

json Driver::cmdActive(const json& c) { return ok(flags(object(c))); }

// Serves `get` and `set`. Both end by writing the field out again, so the answer to a set shows
// what the field holds afterwards and not merely what was sent. Object references go through
// `WorldRefs`, as paths. A value the field refuses comes back with the type and the field named in
// front of the reason.
json Driver::cmdGetSet(const json& c, bool set) {
  hv::SceneObject& o = object(c);
  hv::Object& comp = component(o, c);
  std::string field = str(c, "field");
  const hv::FieldInfo* f = comp.type().field(field);
  if (!f) throw CommandError(comp.type().name + " has no field " + quote(field));
  WorldRefs refs(world_);
  if (set) {
    auto v = c.find("value");
    if (v == c.end()) throw CommandError("\"value\" is missing");
    try {
      f->read(comp, *v, refs);
    } catch (const hv::FieldError& e) {
      throw CommandError(comp.type().name + "." + field + ": " + e.what());
    }
  }
  return ok({{"value", f->write(comp, refs)}, {"type", f->typeName}});
}

namespace {
// Stands for an absent argument. Being a named constant of the same type as `c["arg"]`, it lets
// `cmdCall` bind a reference to either one without a copy.
const json kNoArg;
}  // namespace

json Driver::cmdCall(const json& c) {
  hv::SceneObject& o = object(c);
  hv::Object& comp = component(o, c);
  std::string name = str(c, "method");
  const hv::MethodInfo* m = comp.type().method(name);
  if (!m) throw CommandError(comp.type().name + " has no method " + quote(name));
  const json& a = c.contains("arg") ? c["arg"] : kNoArg;
  hv::MethodArg arg;
  try {
    // Converted before the call to the kind of argument the method declares, so a wrong argument
    // means the method is not called at all. The lambda looks up object arguments by path.
    arg = hv::methodArgFromJson(a, m->arg, [&](const std::string& p) { return world_.findPath(p); });
  } catch (const hv::MethodArgError& e) {
    // Faults with a message of their own throw inside the switch; `Shape` leaves it and takes the
    // general message below.
    switch (e.fault) {
      case hv::ArgFault::IntRange: throw CommandError("\"arg\" must be a whole number within the range of an int");
      case hv::ArgFault::FloatRange: throw CommandError("\"arg\" must be a number within the range of a float");
      case hv::ArgFault::NoObject: throw CommandError("no object at " + quote(e.path));
      case hv::ArgFault::Shape: break;
    }
    throw CommandError("\"arg\" must be a number, a string or absent");
  }
  // A failed call is reported as text, not thrown, so the text has to be checked; an empty one
  // means success.
  std::string error = hv::callMethod(comp, name, arg);
  if (!error.empty()) throw CommandError(error);
  return ok();
}

// Reads a static int, or sets it first when `value` is there. The new value is checked before the
// assignment, so one outside the range of an int leaves the old value standing.
json Driver::cmdStatic(const json& c) {
  std::string name = str(c, "name");
  int* v = hv::Statics::global().findInt(name);
  if (!v) throw CommandError("no static named " + quote(name));
  if (auto val = c.find("value"); val != c.end()) *v = int32(*val, "value");
  return ok({{"name", name}, {"value", *v}});
}

// An unknown key is no error. It answers with a value of 0, so `exists` has to be read to tell it
// from a stored 0.
json Driver::cmdPref(const json& c) {
  std::string key = str(c, "key");
  auto v = world_.prefs().find(key);
  if (!v) return ok({{"key", key}, {"exists", false}, {"type", nullptr}, {"value", 0}});
  if (v->type == hv::PrefType::Int) return ok({{"key", key}, {"exists", true}, {"type", "int"}, {"value", v->i}});
  return ok({{"key", key}, {"exists", true}, {"type", "float"}, {"value", v->f}});
}

// The type has to be named because the number alone does not settle it: 1 may be meant as an int
// or a float. As an int, 1.0 is refused, since `whole` takes JSON integers and not floats.
json Driver::cmdSetPref(const json& c) {
  std::string key = str(c, "key");
  std::string type = str(c, "type");
  auto v = c.find("value");
  if (v == c.end() || !v->is_number()) throw CommandError("\"value\" must be a number");
  bool saved = false;
  if (type == "int") {
    saved = world_.prefs().setInt(key, int32(*v, "value"));
  } else if (type == "float") {
    saved = world_.prefs().setFloat(key, toFloat(*v, "value"));
  } else {
    throw CommandError("\"type\" must be \"int\" or \"float\"");
  }
  if (!saved) throw CommandError("not saved (the game keeps it for this run): " + world_.prefs().saveError());
  // Reads the pref back, so the answer shows what is kept under the key.
  return cmdPref(c);
}

// One criterion applies, in the order name, tag, component; further ones in the same command are
// ignored. Finding nothing is no error and gives an empty list.
json Driver::cmdFind(const json& c) {
  json matches = json::array();
  std::function<bool(hv::SceneObject&)> pred;
  if (c.contains("name")) {
    std::string n = str(c, "name");
    pred = [n](hv::SceneObject& o) { return o.name() == n; };
  } else if (c.contains("tag")) {
    std::string t = str(c, "tag");
    pred = [t](hv::SceneObject& o) { return o.tag() == t; };
  } else if (c.contains("component")) {
    std::string t = str(c, "component");
    pred = [t](hv::SceneObject& o) { return o.getComponent(t) != nullptr; };
  } else {
    throw CommandError("find needs \"name\", \"tag\" or \"component\"");
  }
  world_.forEachObject([&](hv::SceneObject& o) {
    if (pred(o)) matches.push_back(flags(o));
  }, true);
  return ok({{"matches", matches}});
}

// Describes one object, or the roots when no path is given, down to `depth` levels. Where the
// depth runs out `children` is left out, but `childCount` still tells that there is more below.
json Driver::cmdTree(const json& c) {
  const int depth = static_cast<int>(whole(c, "depth", 0, kMaxTreeDepth, 1));
  // Kept in a `std::function` so that the lambda can call itself by name.
  std::function<json(hv::SceneObject&, int)> node = [&](hv::SceneObject& o, int d) {
    json n = flags(o);
    n["name"] = o.name();
    n["tag"] = o.tag();
    json comps = json::array();
    for (auto& comp : o.components()) comps.push_back(comp->type().name);
    n["components"] = comps;
    n["childCount"] = o.childCount();
    if (d != 0) {
      json kids = json::array();
      for (int i = 0; i < o.childCount(); ++i) kids.push_back(node(*o.child(i), d - 1));
      n["children"] = kids;
    }
    return n;
  };
  json out = json::array();
  if (c.contains("path")) {
    out.push_back(node(object(c), depth));
  } else {
    // The roots count as the first level here: depth 2 gives them with their children, while for a
    // path depth 1 already does. The max matters for depth 0, since -1 would be counted down
    // without meeting 0 and the whole tree would be walked.
    for (hv::SceneObject* r : world_.roots()) out.push_back(node(*r, std::max(depth - 1, 0)));
  }
  return ok({{"tree", out}});
}

// `since` starts from 0 when left out. Its upper limit is that of `int64_t`, so the cast to
// unsigned keeps the value. `next` goes along with the lines to tell a client how far the log has
// come.
json Driver::cmdLog(const json& c) {
  const auto since = static_cast<uint64_t>(whole(c, "since", 0, std::numeric_limits<int64_t>::max(), 0));
  json lines = json::array();
  for (auto& l : hv::Log::instance().since(since))
    lines.push_back({{"seq", l.seq}, {"severity", hv::severityName(l.severity)}, {"text", l.text}});
  return ok({{"lines", lines}, {"next", hv::Log::instance().nextSeq()}});
}

json Driver::cmdAudio(const json& c) {
  const auto since = static_cast<uint64_t>(whole(c, "since", 0, std::numeric_limits<int64_t>::max(), 0));
  // The sound log is a system of the world and may not be installed, so null is an expected case
  // with an error of its own.
  const auto* log = world_.system<hv::SoundLog>();
  if (!log) throw CommandError("no sound log: this run plays its sound aloud");
  json starts = json::array();
  for (const auto& s : log->since(since))
    starts.push_back({{"seq", s.seq}, {"frame", s.frame}, {"realTime", s.realTime}, {"clip", s.clip},
                      {"path", s.path}, {"volume", s.volume}, {"loop", s.loop}});
  return ok({{"starts", starts}, {"next", log->nextSeq()}});
}

// Window coordinates: pixels from the top left, as a window reports a pointer.
json Driver::cmdWhere(const json& c) {
  // The centre is given rather than a corner, so x and y can be handed on to `tap`. Nothing here
  // checks that the object shows or lies uncovered; `hit` tells what is found at a point.
  hv::SceneObject& o = object(c);
  auto* r = o.getComponent<hv::UiRect>();
  if (!r) throw CommandError(quote(o.path()) + " has no UiRect");
  const glm::vec2 screen = hv::UiSystem::of(world_).screen();
  const hv::Rect rect = r->screenRect(screen);
  const glm::vec2 centre = toWindow({rect.x + rect.w / 2, rect.y + rect.h / 2});
  // Sizes need no more than the scale, while the centre goes through `toWindow`. With a window
  // 1600 pixels wide over a UI 800 wide, a rect of 100 becomes 200.
  const glm::vec2 perUnit = windowSize() / screen;
  return ok({{"x", centre.x}, {"y", centre.y}, {"width", rect.w * perUnit.x}, {"height", rect.h * perUnit.y},
             {"screen", {screen.x, screen.y}}});
}

namespace {

// The key names are parameters so that `cmdDrag` can read its end point from "toX" and "toY".
// Points outside the window are not refused.
glm::vec2 windowPoint(const json& c, const char* xKey = "x", const char* yKey = "y") {
  auto num = [&](const char* key) {
    auto it = c.find(key);
    if (it == c.end() || !it->is_number()) throw CommandError(std::string("\"") + key + "\" must be a number");
    return toFloat(*it, key);
  };
  return {num(xKey), num(yKey)};
}

// Shared by `tap`, `drag` and `hit`. A point that meets nothing is still answered with ok, so a
// client has to look at `target` or `handled` to notice a miss.
json hitAnswer(const hv::UiHit& hit) {
  json out = ok();
  out["target"] = hit.target ? json(hit.target->path()) : json(nullptr);
  out["handled"] = hit.handler != nullptr;
  out["handler"] = hit.handler ? json(hit.handler->object().path()) : json(nullptr);
  return out;
}

}  // namespace

json Driver::cmdTap(const json& c) {
  auto& ui = hv::UiSystem::of(world_);
  const glm::vec2 point = toUi(windowPoint(c));
  // Tested before the tap is sent, as the tap may change what lies under the point.
  const hv::UiHit hit = ui.hitTest(point);
  ui.tap(point);
  return hitAnswer(hit);
}

// As a finger would: pressed, moved in even steps, lifted, all in this frame.
json Driver::cmdDrag(const json& c) {
  auto& ui = hv::UiSystem::of(world_);
  const glm::vec2 from = toUi(windowPoint(c)), to = toUi(windowPoint(c, "toX", "toY"));
  const int moves = static_cast<int>(whole(c, "moves", 1, kMaxDragMoves, 10));
  // Tested at the start point and before the press, so the answer tells what the finger took hold
  // of, not where it let go.
  const hv::UiHit hit = ui.hitTest(from);
  ui.pointerDown(from);
  // Counting from 1 puts the last move on the end point: 4 moves fall at 0.25, 0.5, 0.75 and 1 of
  // the way. `moves` is at least 1, so the finger reaches the end before it lifts.
  for (int i = 1; i <= moves; ++i) ui.pointerMove(from + (to - from) * (float(i) / float(moves)));
  ui.pointerUp(to);
  return hitAnswer(hit);
}

// The same lookup as for `tap`, with no pointer event sent.
json Driver::cmdHit(const json& c) {
  auto& ui = hv::UiSystem::of(world_);
  return hitAnswer(ui.hitTest(toUi(windowPoint(c))));
}

// Until `window` has set a size, the window counts as being as large as the screen, and
// coordinates are then scaled by 1.
glm::vec2 Driver::windowSize() const {
  const glm::vec2 screen(world_.services.screenWidth(), world_.services.screenHeight());
  return window_.x > 0 ? glm::vec2(window_) : screen;
}

// Scales from window pixels to UI units first and converts with `fromWindowPoint` after, since
// that call is given the size of the UI screen.
glm::vec2 Driver::toUi(glm::vec2 p) const {
  const glm::vec2 screen(world_.services.screenWidth(), world_.services.screenHeight());
  return hv::fromWindowPoint(p * screen / windowSize(), screen);
}

// The way back from `toUi`, with the steps in reverse order. Both directions use
// `fromWindowPoint`, so the pair holds as long as applying that function twice gives the point
// back.
glm::vec2 Driver::toWindow(glm::vec2 p) const {
  const glm::vec2 screen(world_.services.screenWidth(), world_.services.screenHeight());
  return hv::fromWindowPoint(p, screen) * windowSize() / screen;
}

// As a window of that size would: the UI space follows, frames are drawn at it.
json Driver::cmdWindow(const json& c) {
  auto size = [&](const char* key) {
    auto it = c.find(key);
    if (it == c.end()) throw CommandError(std::string("\"") + key + "\" must be a whole number of pixels, 16 to 8192");
    return static_cast<int>(whole(*it, key, 16, 8192));
  };
  // Both sizes are checked before the assignment, so a bad height does not leave a new width
  // behind.
  window_ = {size("width"), size("height")};
  // The UI gets a size derived from the window's, while frames are drawn at the window's own. The
  // services and the screenshots have to change together, or taps and pictures would no longer
  // agree.
  const glm::ivec2 ui = uiScreenSize(window_);
  world_.services.setScreenSize(ui.x, ui.y);
  screenshots_.setFrameSize(window_.x, window_.y);
  return ok({{"screen", {ui.x, ui.y}}});
}

json Driver::cmdButtons() {
  json out = json::array();
  for (auto* b : world_.findAll<hv::Button>())
    if (b->canReceive()) out.push_back(b->object().path());
  return ok({{"buttons", out}});
}

// By path, or by the label a player reads: the first active Text showing exactly `text`.
json Driver::cmdDrawn(const json& c) {
  // `text` wins over `path` when both are given. The text has to match in full, and the first
  // active match is taken even if others read the same.
  hv::SceneObject* target = nullptr;
  if (c.contains("text")) {
    const std::string text = str(c, "text");
    for (auto* t : world_.findAll<hv::Text>())
      if (t->isActiveAndEnabled() && t->text == text) {
        target = &t->object();
        break;
      }
    if (!target) throw CommandError("no active text reads " + quote(text));
  } else {
    target = &object(c);
  }
  std::string error;
  // A frame is rendered first and the object is then measured in it, so this needs a renderer.
  // `where` works from the layout alone and does not.
  hv::GlRenderer* renderer = screenshots_.frame(world_, error);
  if (!renderer) throw CommandError(error);
  const DrawnArea a = drawnArea(world_, *renderer, *target);
  // An object without a single pixel is an error and not an empty area, so a successful answer
  // stands for something that was drawn.
  if (!a.pixels) throw CommandError("nothing of " + quote(target->path()) + " is drawn");
  return ok({{"path", target->path()}, {"x", a.x}, {"y", a.y}, {"pixels", a.pixels},
             {"left", a.left}, {"top", a.top}, {"width", a.width}, {"height", a.height}});
}

// Draws a frame in order to report on it. The size of the scene is given apart from that of the
// frame, as the renderer keeps the two separately.
json Driver::cmdFrame() {
  std::string error;
  hv::GlRenderer* renderer = screenshots_.frame(world_, error);
  if (!renderer) throw CommandError(error);
  const glm::ivec2 scene = renderer->sceneSize();
  return ok({{"width", renderer->width()},
             {"height", renderer->height()},
             {"sceneWidth", scene.x},
             {"sceneHeight", scene.y},
             {"shadows", renderer->shadows()}});
}

json Driver::cmdScreenshot(const json& c) {
  const std::string file = str(c, "file");
  // A JSON string can carry a NUL, but a file name passed on as a C string ends there, so the
  // picture would go to a shortened name.
  if (file.find('\0') != std::string::npos) throw CommandError("\"file\" must not hold a NUL character");
  const std::string error = screenshots_.take(world_, file);
  if (!error.empty()) throw CommandError(error);
  return ok({{"file", file}});
}

json Driver::cmdServices() {
  json reqs = json::array();
  for (auto& r : world_.services.requests()) reqs.push_back({{"kind", r.kind}, {"detail", r.detail}});
  json ads = json::array();
  // The mediation may not exist; `adRequests` is an empty list then and not an error.
  if (auto* mediation = Orvane::OrvaneAdsMediation::Instance())
    for (auto& r : mediation->requests()) ads.push_back({{"operation", r.operation}, {"sceneId", r.sceneId}});
  return ok({{"requests", reqs}, {"adRequests", ads}, {"quitRequested", world_.services.quitRequested()}});
}

// Loads the first scene of the build order, if there is one, then answers line by line until a
// quit or the end of the input. It returns 0 in both cases, as failed commands show in their
// answers and not in the result.
int runDriver(hv::World& world, std::istream& in, std::ostream& out) {
  hv::installSoundLog(world);  // before the first scene, so its first sounds are kept
  if (!world.buildOrder().empty()) world.loadSceneNow(world.buildOrder().front());
  Driver driver(world);
  std::string line;
  while (!driver.quitRequested() && std::getline(in, line)) {
    // Blank lines get no answer, so a client that pairs answers with lines must not count them.
    // The "\r" covers lines ending in CRLF, where `getline` can leave it behind.
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    // `endl` also flushes, so a client that waits on a pipe for the answer gets it before it sends
    // its next command.
    out << driver.handleLine(line) << std::endl;
  }
  return 0;
}

}  // namespace harvona
