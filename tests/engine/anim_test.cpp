// Clips, the Animation component and the AnimationController: sampled values,
// events, rewind, enabled flags, transitions, load errors and game time.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/anim/animation.h"
#include "engine/anim/animation_controller.h"
#include "engine/content/json_scene_source.h"
#include "engine/core/reflect.h"
#include "engine/ui/graphic.h"
#include "support/test_world.h"

using testing_support::TestWorld;

namespace {

// Receives animation events and notes what it saw.
class AnimRecorder : public hv::Component {
  HV_TYPE(AnimRecorder, hv::Component)
public:
  std::vector<std::string> calls;
  // Grows in step with calls, so xs[i] is the position at the moment calls[i] was noted.
  std::vector<float> xs;  // the object's local x at each call

  void mark(const std::string& s) { note(s); }
  void count(int n) { note("n" + std::to_string(n)); }
  void scaleBy(float f) { note("f" + std::to_string(f)); }
  // Offers both kinds of failure a caller must catch: a std::exception with a message for "error",
  // and a plain int, which has no what(), for anything else. It notes nothing, so a failed call
  // leaves no trace in calls.
  void fail(const std::string& how) {
    if (how == "error") throw std::runtime_error("recorder broke");
    throw 7;
  }
  // Notes the call before switching the object off, so the entry and its x are those of the moment
  // the event fired.
  void hide() {
    note("hide");
    object().setActive(false);
  }

private:
  // The one place that appends to both lists, which keeps their indices paired. It reads the
  // recorder's own object, so tracks aimed at a child do not show up in xs.
  void note(std::string s) {
    calls.push_back(std::move(s));
    xs.push_back(transform().localPosition().x);
  }
};

}  // namespace

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. The strings given here are what a clip's "method" must match, capital letter included;
// the C++ names do not matter.
const hv::TypeInfo& AnimRecorder::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<AnimRecorder>("AnimRecorder")
                                       .method("Mark", &AnimRecorder::mark)
                                       .method("Count", &AnimRecorder::count)
                                       .method("ScaleBy", &AnimRecorder::scaleBy)
                                       .method("Hide", &AnimRecorder::hide)
                                       .method("Fail", &AnimRecorder::fail)
                                       .build();
  return info;
}

namespace {

using Calls = std::vector<std::string>;

class AnimTest : public ::testing::Test {
protected:
  // Runs before each test body, because a scene text can name "AnimRecorder" as a component type
  // only once that type is registered. gtest makes a new fixture for every test, so the same type
  // is added again each time.
  AnimTest() { hv::Registry::global().add(AnimRecorder::staticType()); }

  // One root object "A" with the given components and children.
  bool load(const std::string& components, const std::string& children = "[]", const std::string& extra = "") {
    // The pieces are pasted together unchecked. components and children must be whole JSON arrays,
    // and extra lands right after the name, so when not empty it has to begin with a comma, as in
    // , "position": [5, 5, 5].
    return w.loadText(R"({"objects": [{"name": "A")" + extra + R"(, "components": )" + components +
                      R"(, "children": )" + children + "}]}");
  }
  // Looks the object up afresh on every call, so it still gives the current "A" after a test loads
  // a second scene. It dereferences without a check: call it, and the two helpers built on it,
  // only after load() has succeeded.
  hv::SceneObject& a() { return *w->findPath("A"); }
  hv::Animation& anim() { return *a().getComponent<hv::Animation>(); }
  AnimRecorder& rec() { return *a().getComponent<AnimRecorder>(); }

  // Goes straight to the scene source instead of through the world, because that hands back the
  // error text. The name "bad.json" passed here is the prefix that the expected messages start
  // with. A scene that builds after all fails the test.
  std::string loadError(const std::string& json) {
    auto* source = dynamic_cast<hv::JsonSceneSource*>(w->sceneSource());
    std::string error;
    auto scene = source->buildFromText("Bad", json, "bad.json", {}, error);
    EXPECT_FALSE(scene) << json;
    return error;
  }

  TestWorld w;
};

TEST(AnimTrack, SamplesLinearlyHoldsTheEndsAndStepsActive) {
  hv::Track t;
  t.property = hv::TrackProperty::Position;
  // A jump at 2: two keys at the same time, the later one wins from then on.
  t.keys = {{1, {0, 0, 0, 0}}, {2, {10, -4, 2, 0}}, {2, {20, 0, 0, 0}}, {4, {40, 0, 0, 0}}};
  struct Case {
    float time;
    glm::vec4 want;
  };
  // Between keys the value is blended: 1.5 is halfway from 0 to 10, giving 5, and 1.999 is still
  // on the way to 10, giving 9.99. At exactly 2 the later key takes over with 20, and 3 is halfway
  // from 20 to 40. Before the first key and after the last, the end value holds.
  for (Case c : {Case{0, {0, 0, 0, 0}}, Case{1, {0, 0, 0, 0}}, Case{1.5f, {5, -2, 1, 0}}, Case{1.999f, {9.99f, -3.996f, 1.998f, 0}},
                 Case{2, {20, 0, 0, 0}}, Case{3, {30, 0, 0, 0}}, Case{4, {40, 0, 0, 0}}, Case{9, {40, 0, 0, 0}}}) {
    glm::vec4 got = t.sample(c.time);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.want[i], 1e-4f) << "t=" << c.time << " [" << i << "]";
  }
  hv::Track active;
  active.property = hv::TrackProperty::Active;
  active.keys = {{0, {1, 0, 0, 0}}, {1, {0, 0, 0, 0}}, {2, {1, 0, 0, 0}}};
  // Compared exactly, since an Active track must not blend: 0.99 still gives the 1 of the key at
  // 0, and the 0 starts at 1.0 itself.
  for (auto [time, want] : {std::pair{0.0f, 1.0f}, {0.99f, 1.0f}, {1.0f, 0.0f}, {1.5f, 0.0f}, {2.0f, 1.0f}, {7.0f, 1.0f}})
    EXPECT_EQ(active.sample(time).x, want) << time;
}

TEST_F(AnimTest, WritesEveryPropertyOfItsTargetsAtTheClipTime) {
  ASSERT_TRUE(load(R"([{"type": "Animation", "clip": {"length": 2, "tracks": [
      {"property": "position", "keys": [[0, [0, 0, 0]], [2, [8, 4, 0]]]},
      {"path": "Pic", "property": "scale", "keys": [[0, [1, 1, 1]], [1, [3, 1, 1]]]},
      {"path": "Pic", "property": "color", "keys": [[0, [1, 0, 0, 1]], [2, [0, 0, 1, 0]]]},
      {"path": "Label", "property": "alpha", "keys": [[0, 1], [1, 0]]},
      {"path": "Label/Dot", "property": "active", "keys": [[0, false], [0.75, true]]}]}}])",
                   R"([{"name": "Pic", "components": [{"type": "Image"}]},
                       {"name": "Label", "components": [{"type": "Text", "color": [0.2, 0.4, 0.6, 1]}],
                        "children": [{"name": "Dot"}]}])"));
  hv::SceneObject* pic = w->findPath("A/Pic");
  hv::SceneObject* label = w->findPath("A/Label");
  hv::SceneObject* dot = w->findPath("A/Label/Dot");
  // Playing from the start writes the time-0 values at once.
  EXPECT_FALSE(dot->activeSelf());

  // Half a second is a quarter of the 2 s tracks, so position is (8, 4, 0) / 4 and the colour has
  // moved a quarter from red to blue. The scale and alpha tracks last 1 s and are halfway. These
  // fractions are exact in binary, which is why plain equality works below.
  w.stepFrames(1, 0.5f);
  EXPECT_FLOAT_EQ(anim().time(), 0.5f);
  EXPECT_EQ(a().transform().localPosition(), glm::vec3(2, 1, 0));
  EXPECT_EQ(pic->transform().localScale(), glm::vec3(2, 1, 1));
  EXPECT_EQ(pic->getComponent<hv::Image>()->color, glm::vec4(0.75f, 0, 0.25f, 0.75f));
  // An alpha track leaves the colour's other channels alone.
  EXPECT_EQ(label->getComponent<hv::Text>()->color, glm::vec4(0.2f, 0.4f, 0.6f, 0.5f));
  EXPECT_FALSE(dot->activeSelf());

  // Brings the clip to exactly 0.75, the time of the second key: a step counts from its own time
  // on, not from the frame after.
  w.stepFrames(1, 0.25f);
  EXPECT_TRUE(dot->activeSelf());
  // Another 2.5 s would reach 3.25, but time is held at the length of 2. The tracks that ended at
  // 1 s keep their last key meanwhile.
  w.stepFrames(10, 0.25f);  // past the end: stops on the last values
  EXPECT_FALSE(anim().isPlaying());
  EXPECT_FLOAT_EQ(anim().time(), 2.0f);
  EXPECT_EQ(a().transform().localPosition(), glm::vec3(8, 4, 0));
  EXPECT_EQ(pic->transform().localScale(), glm::vec3(3, 1, 1));
  EXPECT_EQ(pic->getComponent<hv::Image>()->color, glm::vec4(0, 0, 1, 0));
  EXPECT_EQ(label->getComponent<hv::Text>()->color.w, 0.0f);
}

// Events at 0.2, 0.5 (twice, in written order) and 0.9 of a clip 1 s long.
const char* kEventClip = R"([{"type": "AnimRecorder"}, {"type": "Animation", "clip": {"length": 1, "loop": %LOOP%,
    "tracks": [{"property": "position", "keys": [[0, [0, 0, 0]], [1, [10, 0, 0]]]}],
    "events": [{"time": 0.9, "method": "Mark", "arg": "D"}, {"time": 0.5, "method": "Mark", "arg": "B"},
               {"time": 0.2, "method": "Count", "arg": 7}, {"time": 0.5, "method": "ScaleBy", "arg": 1.5}]}}])";

// Gives the event clip with its loop flag filled in as a bare JSON bool. The 6 is the length of
// the placeholder and must change with it.
std::string eventClip(bool loop) {
  std::string s = kEventClip;
  s.replace(s.find("%LOOP%"), 6, loop ? "true" : "false");
  return s;
}

TEST_F(AnimTest, EventsFireOncePerPassInTimeOrderWhateverTheFrameTime) {
  // The order comes from the event times, not from the JSON, where "D" is written first. The two
  // at 0.5 keep their written order. An integer argument reaches count() as "n7", and
  // std::to_string prints a float with six decimals, hence "f1.500000".
  const Calls pass{"n7", "B", "f1.500000", "D"};
  struct Case {
    const char* name;
    bool loop;
    float dt;
    int frames;
    Calls want;
  };
  // Each list follows from frames times dt. For instance, 2.6 s of a 1 s loop is two whole passes
  // plus 0.6 s, so the third pass gets the events at 0.2 and 0.5 but not "D" at 0.9. Without loop,
  // time beyond 1 s adds nothing, even with 5 s frames.
  const Case cases[] = {
      {"small frames", false, 1.0f / 60.0f, 120, pass},
      {"one big jump", false, 5.0f, 3, pass},
      {"frame ends on an event", false, 0.25f, 8, pass},
      {"loop, small frames over 2.5 passes", true, 0.1f, 25, {"n7", "B", "f1.500000", "D", "n7", "B", "f1.500000", "D", "n7", "B", "f1.500000"}},
      {"loop, one jump over 2.6 passes", true, 2.6f, 1, {"n7", "B", "f1.500000", "D", "n7", "B", "f1.500000", "D", "n7", "B", "f1.500000"}},
      {"loop, frame ends on the wrap", true, 0.5f, 4, {"n7", "B", "f1.500000", "D", "n7", "B", "f1.500000", "D"}},
  };
  for (const Case& c : cases) {
    // Loading again for every case gives a new recorder with empty lists, so calls do not carry
    // over from the case before.
    ASSERT_TRUE(load(eventClip(c.loop))) << c.name;
    w.stepFrames(c.frames, c.dt);
    EXPECT_EQ(rec().calls, c.want) << c.name;
    // Each event sees the values of its own time already written.
    const float xAt[] = {2, 5, 5, 9};
    // Position runs from 0 to 10 over the 1 s clip, so the event at 0.2 must find x at 2. In the 5
    // s jump, writing only the frame's final values would show 10 at each call. The index wraps at
    // 4 because a pass has four events.
    for (size_t i = 0; i < rec().xs.size(); ++i) EXPECT_NEAR(rec().xs[i], xAt[i % 4], 1e-3f) << c.name << " call " << i;
  }
}

TEST_F(AnimTest, EventsAtTheStartAndTheEndOfALoopFireOncePerPass) {
  ASSERT_TRUE(load(R"([{"type": "AnimRecorder"}, {"type": "Animation", "clip": {"length": 0.5, "loop": true,
      "events": [{"time": 0, "method": "Mark", "arg": "start"}, {"time": 0.5, "method": "Mark", "arg": "end"}]}}])"));
  w.stepFrames(6, 0.25f);  // 1.5 s: three passes
  // The last "start" belongs to the fourth pass: 1.5 s lands on the third wrap, which fires the
  // end event and then the start event of the new pass in the same frame.
  EXPECT_EQ(rec().calls, (Calls{"start", "end", "start", "end", "start", "end", "start"}));
}

TEST_F(AnimTest, AnEventThatDeactivatesItsObjectStopsPlaybackThere) {
  ASSERT_TRUE(load(R"([{"type": "AnimRecorder"}, {"type": "Animation", "playAutomatically": false, "clip": {"length": 1,
      "tracks": [{"property": "position", "keys": [[0, [0, 0, 0]], [1, [10, 0, 0]]]}],
      "events": [{"time": 0.4, "method": "Hide"}, {"time": 0.6, "method": "Mark", "arg": "after"}]}}])"));
  // playAutomatically is off in this clip, so playback has to be started by hand.
  anim().play();
  // This single frame would cover the whole clip. The Hide event at 0.4 cuts it short, so time
  // stays at 0.4, x at 4, and the event at 0.6 is not reached.
  w.stepFrames(1, 1.0f);
  EXPECT_FALSE(a().activeSelf());
  EXPECT_EQ(rec().calls, (Calls{"hide"}));
  EXPECT_FLOAT_EQ(anim().time(), 0.4f);
  EXPECT_FLOAT_EQ(a().transform().localPosition().x, 4.0f);
  w.stepFrames(5, 0.25f);
  EXPECT_EQ(rec().calls, (Calls{"hide"}));

  // Shown again it goes on from there; the event already fired is not repeated.
  a().setActive(true);
  // One more second from 0.4 goes past the end: it passes 0.6, which fires "after", and stops on
  // the last key, x 10. Starting over instead would have fired "hide" a second time.
  w.stepFrames(4, 0.25f);
  EXPECT_EQ(rec().calls, (Calls{"hide", "after"}));
  EXPECT_FLOAT_EQ(a().transform().localPosition().x, 10.0f);
}

TEST_F(AnimTest, AnEventNoComponentAnswersIsWarnedAndPlaybackGoesOn) {
  // Created before the load, so a warning given while loading would be captured too and upset the
  // exact count below.
  hv::LogCapture log;
  ASSERT_TRUE(load(R"([{"type": "AnimRecorder"}, {"type": "Animation", "clip": {"length": 1,
      "events": [{"time": 0.1, "method": "NoSuchMethod"}, {"time": 0.2, "method": "Mark", "arg": 3},
                 {"time": 0.3, "method": "Mark", "arg": "ok"}]}}])"));
  w.stepFrames(1, 0.5f);
  EXPECT_EQ(rec().calls, (Calls{"ok"}));
  // An int given to a method that takes a string is refused, not converted, so it warns just like
  // the unknown name. This is an ASSERT because the next lines index the list, whose order is that
  // of the event times.
  ASSERT_EQ(log.warnings().size(), 2u);
  EXPECT_NE(log.warnings()[0].find("'NoSuchMethod'"), std::string::npos) << log.warnings()[0];
  EXPECT_NE(log.warnings()[0].find("'A'"), std::string::npos) << log.warnings()[0];
  EXPECT_NE(log.warnings()[1].find("string argument"), std::string::npos) << log.warnings()[1];
}

TEST_F(AnimTest, AnEventThatThrowsIsWarnedAndPlaybackGoesOn) {
  hv::LogCapture log;
  ASSERT_TRUE(load(R"([{"type": "AnimRecorder"}, {"type": "Animation", "clip": {"length": 1,
      "events": [{"time": 0.1, "method": "Fail", "arg": "error"}, {"time": 0.2, "method": "Fail", "arg": "other"},
                 {"time": 0.3, "method": "Mark", "arg": "ok"}]}}])"));
  w.stepFrames(1, 0.5f);
  EXPECT_EQ(rec().calls, (Calls{"ok"}));
  // The std::runtime_error puts its message in the warning, while the thrown int has none to give
  // and is reported only as "threw". Both have to be caught for the event at 0.3 to be heard.
  ASSERT_EQ(log.warnings().size(), 2u);
  EXPECT_NE(log.warnings()[0].find("'Fail' at 0.1 s: recorder broke"), std::string::npos) << log.warnings()[0];
  EXPECT_NE(log.warnings()[1].find("'Fail' at 0.2 s: threw"), std::string::npos) << log.warnings()[1];
}

TEST_F(AnimTest, RewindPutsBackTheStartAndFiresEventsAgain) {
  ASSERT_TRUE(load(R"([{"type": "AnimRecorder"}, {"type": "Animation", "clip": {"length": 1,
      "tracks": [{"path": "Pic", "property": "alpha", "keys": [[0, 0], [1, 1]]}],
      "events": [{"time": 0.5, "method": "Mark", "arg": "half"}]}}])",
                   R"([{"name": "Pic", "components": [{"type": "Image", "color": [1, 1, 1, 0.3]}]}])"));
  hv::Image* image = w->findPath("A/Pic")->getComponent<hv::Image>();
  w.stepFrames(3, 0.25f);
  EXPECT_FLOAT_EQ(image->color.w, 0.75f);
  // Called by name through reflection, as a scene's wiring would. An empty return value means the
  // call succeeded.
  ASSERT_TRUE(hv::callMethod(anim(), "Rewind", {}).empty());
  EXPECT_FLOAT_EQ(anim().time(), 0.0f);
  // Rewind writes the clip's value at time 0, which is 0 here, and not the 0.3 the image was
  // loaded with. The controller's Rewind differs: it restores creation values.
  EXPECT_FLOAT_EQ(image->color.w, 0.0f);
  EXPECT_TRUE(anim().isPlaying());
  // Rewinding did not stop playback, so three more frames reach 0.75 and pass the event at 0.5 a
  // second time.
  w.stepFrames(3, 0.25f);
  EXPECT_EQ(rec().calls, (Calls{"half", "half"}));

  // Stopped, a rewind stays at the start.
  ASSERT_TRUE(hv::callMethod(anim(), "Stop", {}).empty());
  // Rewinding does not start a stopped animation: a whole second of frames leaves alpha at 0. Play
  // then continues from there, giving 0.25 after one frame.
  anim().rewind();
  w.stepFrames(4, 0.25f);
  EXPECT_FLOAT_EQ(image->color.w, 0.0f);
  EXPECT_FALSE(anim().isPlaying());
  ASSERT_TRUE(hv::callMethod(anim(), "Play", {}).empty());
  w.stepFrames(1, 0.25f);
  EXPECT_FLOAT_EQ(image->color.w, 0.25f);
}

TEST_F(AnimTest, ADisabledAnimationStandsStill) {
  ASSERT_TRUE(load(R"([{"type": "Animation", "enabled": false, "clip": {"length": 1,
      "tracks": [{"property": "position", "keys": [[0, [0, 0, 0]], [1, [10, 0, 0]]]}]}}])",
                   "[]", R"(, "position": [5, 5, 5])"));
  // The first key would put the object at the origin, so staying at (5, 5, 5) shows that a
  // disabled animation does not even write its time-0 values.
  w.stepFrames(4, 0.25f);
  EXPECT_EQ(a().transform().localPosition(), glm::vec3(5, 5, 5));
  EXPECT_FALSE(anim().isPlaying());

  // Enabled, it plays from the start (playAutomatically).
  anim().setEnabled(true);
  w.stepFrames(1, 0.25f);
  EXPECT_FLOAT_EQ(a().transform().localPosition().x, 2.5f);

  // Disabled mid-way it holds; without playAutomatically it resumes where it was.
  anim().setEnabled(false);
  w.stepFrames(2, 0.25f);
  EXPECT_FLOAT_EQ(anim().time(), 0.25f);
  EXPECT_FLOAT_EQ(a().transform().localPosition().x, 2.5f);
  // Set before enabling, since that is when the flag decides between restarting and resuming.
  // Resuming from 0.25 gives x 5 after the next frame; a restart would give 2.5.
  anim().playAutomatically = false;
  anim().setEnabled(true);
  w.stepFrames(1, 0.25f);
  EXPECT_FLOAT_EQ(a().transform().localPosition().x, 5.0f);
}

TEST_F(AnimTest, TimeScaleZeroFreezesPlaybackAndEvents) {
  ASSERT_TRUE(load(eventClip(true)));
  w.stepFrames(1, 0.25f);
  w->time.timeScale = 0.0f;
  // At normal speed these 7.5 s would loop several times and fire many events.
  w.stepFrames(30, 0.25f);
  EXPECT_FLOAT_EQ(anim().time(), 0.25f);
  EXPECT_FLOAT_EQ(a().transform().localPosition().x, 2.5f);
  EXPECT_EQ(rec().calls, (Calls{"n7"}));
  w->time.timeScale = 0.5f;
  // Half a second at half speed is 0.25 s of game time, from 0.25 to exactly 0.5, where both
  // events of that time are due.
  w.stepFrames(1, 0.5f);
  EXPECT_FLOAT_EQ(anim().time(), 0.5f);
  EXPECT_EQ(rec().calls, (Calls{"n7", "B", "f1.500000"}));
}

TEST_F(AnimTest, ACopyAnimatesItsOwnChildren) {
  ASSERT_TRUE(load(R"([{"type": "Animation", "clip": {"length": 1,
      "tracks": [{"path": "Pic", "property": "scale", "keys": [[0, [1, 1, 1]], [1, [5, 5, 5]]]}]}}])",
                   R"([{"name": "Pic"}])"));
  w.stepFrames(2, 0.25f);
  // The original is at 0.5 here, and the copy starts its own clip from 0. One frame later the
  // copy's Pic is at 1 + 4 * 0.25 = 2 and the original's at 1 + 4 * 0.75 = 4, so neither the time
  // nor the target is shared.
  hv::SceneObject& copy = w->instantiate(a());
  w.stepFrames(1, 0.25f);
  EXPECT_FLOAT_EQ(copy.find("Pic")->transform().localScale().x, 2.0f);
  EXPECT_FLOAT_EQ(w->findPath("A/Pic")->transform().localScale().x, 4.0f);
}

TEST_F(AnimTest, AClipWrittenOutReadsBackTheSame) {
  ASSERT_TRUE(load(eventClip(true)));
  // A context that resolves nothing: the clip has to survive the round trip without help from any
  // object reference.
  struct NoRefs : hv::RefContext {
    hv::SceneObject* resolveObject(std::string_view) override { return nullptr; }
    std::string pathOf(const hv::SceneObject&) override { return {}; }
  } refs;
  const hv::FieldInfo* f = hv::Animation::staticType().field("clip");
  nlohmann::json written = f->write(anim(), refs);
  hv::AnimationClip back;
  hv::Codec<hv::AnimationClip>::read(back, written, refs);
  // Comparing the two JSON forms covers every field that is written. The checks after it guard
  // what that could hide, such as a value dropped on both sides.
  EXPECT_EQ(hv::Codec<hv::AnimationClip>::write(back, refs), written);
  ASSERT_EQ(back.events.size(), 4u);
  // The events are sorted by time once read, so index 0 is the Count at 0.2 although the source
  // text lists "Mark" D first. The int and the float must come back as their own types.
  EXPECT_EQ(back.events[0].arg, hv::MethodArg(7));
  EXPECT_EQ(back.events[2].arg, hv::MethodArg(1.5f));
  EXPECT_TRUE(back.loop);
}

// ---- controller ----

const char* kPanel = R"({"objects": [{"name": "Panel", "active": false, "position": [0, -100, 0],
  "components": [{"type": "AnimRecorder"}, {"type": "AnimationController", "bools": ["enablePanel", "disablePanel", "stay"],
    "trueByDefault": ["stay"],
    "states": [
      {"name": "Closed", "clip": {"length": 0.5, "tracks": [{"property": "scale", "keys": [[0, [0, 0, 0]], [0.5, [0, 0, 0]]]}]},
       "transitions": [{"to": "Open", "when": "enablePanel"}]},
      {"name": "Idle", "default": true, "clip": {"length": 1, "loop": true},
       "transitions": [{"to": "Open", "when": "enablePanel"}, {"to": "Closed", "when": "stay", "is": false}]},
      {"name": "Open", "clip": {"length": 1, "tracks": [{"property": "position", "keys": [[0, [0, -100, 0]], [1, [0, 0, 0]]]}],
                                  "events": [{"time": 1, "method": "Mark", "arg": "opened"}]},
       "transitions": [{"to": "Closed", "when": "disablePanel"}]}]}]}]})";

TEST_F(AnimTest, ControllerFollowsItsBoolsFromState_to_State) {
  ASSERT_TRUE(w.loadText(kPanel));
  hv::SceneObject* panel = w->findPath("Panel");
  auto* ctl = panel->getComponent<hv::AnimationController>();
  auto* rec = panel->getComponent<AnimRecorder>();
  // No state is entered while the object is inactive, yet the parameters exist already: "stay" has
  // its default and setBool works.
  EXPECT_EQ(ctl->currentState(), "");
  EXPECT_TRUE(ctl->getBool("stay"));

  // Set while inactive, as the splash does, then shown.
  ctl->setBool("enablePanel", true);
  panel->setActive(true);
  // Activation enters the state marked default, though "Closed" is listed first. The transition to
  // Open already has its condition, but it waits for the next frame.
  EXPECT_EQ(ctl->currentState(), "Idle");
  // The frame that takes the transition also plays the new state: Open is at 0.25 s, a quarter of
  // the way from -100 to 0, so y is -75.
  w.stepFrames(1, 0.25f);
  EXPECT_EQ(ctl->currentState(), "Open");
  EXPECT_FLOAT_EQ(ctl->stateTime(), 0.25f);
  EXPECT_FLOAT_EQ(panel->transform().localPosition().y, -75.0f);
  w.stepFrames(4, 0.25f);
  EXPECT_EQ(rec->calls, (Calls{"opened"}));
  EXPECT_FALSE(ctl->isPlaying());
  EXPECT_EQ(panel->transform().localPosition(), glm::vec3(0));

  // enablePanel is still true. Bools keep their value when a transition uses them, which is what
  // sends Closed back to Open below.
  ctl->setBool("disablePanel", true);
  w.stepFrames(1, 0.25f);
  EXPECT_EQ(ctl->currentState(), "Closed");
  EXPECT_EQ(panel->transform().localScale(), glm::vec3(0));
  // Closed goes back to Open while enablePanel holds: one transition a frame.
  w.stepFrames(1, 0.25f);
  EXPECT_EQ(ctl->currentState(), "Open");
  EXPECT_FLOAT_EQ(ctl->stateTime(), 0.25f);
}

TEST_F(AnimTest, ControllerTakesAFalseCondition) {
  ASSERT_TRUE(w.loadText(kPanel));
  hv::SceneObject* panel = w->findPath("Panel");
  auto* ctl = panel->getComponent<hv::AnimationController>();
  panel->setActive(true);
  // With enablePanel false and "stay" true, neither transition of Idle applies, so the looping
  // default state simply goes on.
  w.stepFrames(2, 0.25f);
  EXPECT_EQ(ctl->currentState(), "Idle");
  ctl->setBool("stay", false);
  w.stepFrames(1, 0.25f);
  EXPECT_EQ(ctl->currentState(), "Closed");
}

TEST_F(AnimTest, ControllerRewindRestoresCreationValuesDefaultsAndTheDefaultState) {
  ASSERT_TRUE(w.loadText(kPanel));
  hv::SceneObject* panel = w->findPath("Panel");
  auto* ctl = panel->getComponent<hv::AnimationController>();
  // Has to come before the activation, which is when the values that Rewind restores are taken.
  panel->transform().setLocalScale(glm::vec3(2));
  panel->setActive(true);  // created here: scale 2 and position y -100 are kept
  ctl->setBool("enablePanel", true);
  // Now both transitions of Idle hold, and the one listed first wins: the panel goes to Open, not
  // Closed.
  ctl->setBool("stay", false);
  w.stepFrames(2, 0.25f);
  ASSERT_EQ(ctl->currentState(), "Open");
  ctl->setBool("disablePanel", true);
  w.stepFrames(1, 0.25f);
  ASSERT_EQ(ctl->currentState(), "Closed");
  ASSERT_EQ(panel->transform().localScale(), glm::vec3(0));

  ASSERT_TRUE(hv::callMethod(*ctl, "Rewind", {}).empty());
  EXPECT_EQ(ctl->currentState(), "Idle");
  EXPECT_FLOAT_EQ(ctl->stateTime(), 0.0f);
  // Idle has no tracks, so replaying it could not undo the scale of 0 that Closed wrote. The 2
  // comes from the stored creation values.
  EXPECT_EQ(panel->transform().localScale(), glm::vec3(2));
  EXPECT_EQ(panel->transform().localPosition(), glm::vec3(0, -100, 0));
  EXPECT_FALSE(ctl->getBool("enablePanel"));
  EXPECT_FALSE(ctl->getBool("disablePanel"));
  EXPECT_TRUE(ctl->getBool("stay"));
  // The cleared bools matter here: had enablePanel stayed true, the first of these frames would
  // have moved on to Open.
  w.stepFrames(3, 0.25f);
  EXPECT_EQ(ctl->currentState(), "Idle");
}

TEST_F(AnimTest, ControllerUndeclaredNamesAreWarned) {
  hv::LogCapture log;
  ASSERT_TRUE(w.loadText(R"({"objects": [{"name": "P", "components": [{"type": "AnimationController", "bools": ["a"],
      "states": [{"name": "S", "transitions": [{"to": "T", "when": "b"}]}, {"name": "T"}]}]}]})"));
  auto* ctl = w->findPath("P")->getComponent<hv::AnimationController>();
  ctl->setBool("typo", true);
  EXPECT_FALSE(ctl->getBool("typo"));
  w.stepFrames(2, 0.25f);
  // A transition on an undeclared parameter is not taken, and the scene still loads. With no state
  // marked default, the first one listed is entered.
  EXPECT_EQ(ctl->currentState(), "S");
  EXPECT_TRUE(log.contains("undeclared parameter 'b'"));
  EXPECT_TRUE(log.contains("no parameter 'typo'"));
}

// ---- load errors ----

TEST_F(AnimTest, BadClipsAreLoadErrorsNamingTheField) {
  auto scene = [](const std::string& clip) {
    return R"({"objects": [{"name": "A", "components": [{"type": "Animation", "clip": )" + clip + "}]}]}";
  };
  struct Case {
    std::string clip;
    std::string want;
  };
  // The expected texts are searched for inside the error, so most give only the tail that names
  // the field. The first spells out the whole chain: file, object, component and field, then the
  // place inside the clip.
  const Case cases[] = {
      {R"({"tracks": [{"property": "scal", "keys": [[0, [1, 1, 1]]]}]})",
       "bad.json: A: Animation.clip: tracks[0].property: unknown property 'scal'"},
      {R"({"tracks": [{"property": "scale", "keys": [[0, [1, 1, 1]], [1, [2, 2]]]}]})",
       "Animation.clip: tracks[0].keys[1]: expected 3 numbers for scale"},
      {R"({"tracks": [{"property": "alpha", "keys": [[0, [1]]]}]})", "tracks[0].keys[0]: expected a number for alpha"},
      {R"({"tracks": [{"property": "active", "keys": [[0, 1]]}]})", "tracks[0].keys[0]: expected a bool for active"},
      {R"({"tracks": [{"property": "alpha", "keys": [[1, 0], [0.5, 1]]}]})", "tracks[0].keys[1]: key times must not go down"},
      {R"({"tracks": [{"property": "alpha", "keys": [[-1, 0]]}]})", "tracks[0].keys[0]: expected a time of 0 or more"},
      {R"({"tracks": [{"property": "alpha", "keys": [[0, 0], 1]}]})", "tracks[0].keys[1]: expected [time, value]"},
      {R"({"tracks": [{"property": "alpha", "keys": []}]})", "tracks[0].keys: expected an array of at least one"},
      {R"({"tracks": [{"path": "A//B", "property": "alpha", "keys": [[0, 0]]}]})", "tracks[0].path: malformed path"},
      {R"({"tracks": [{"property": "alpha", "keys": [[0, 0]], "ease": 1}]})", "tracks[0]: unknown key 'ease'"},
      {R"({"length": 1, "tracks": [{"property": "alpha", "keys": [[2, 0]]}]})", "tracks[0].keys: a key lies past"},
      {R"({"length": 1, "events": [{"time": 1.5, "method": "M"}]})", "events[0].time: lies past the clip's length"},
      {R"({"events": [{"time": 0.5}]})", "events[0].method: expected a method name"},
      {R"({"events": [{"method": "M"}]})", "events[0].time: missing"},
      {R"({"events": [{"time": 0, "method": "M", "arg": true}]})", "events[0].arg: expected an int, a number or a string"},
      {R"({"loop": true, "events": [{"time": 0, "method": "M"}]})", "length: a looping clip needs a length above 0"},
      {R"({"length": "1"})", "length: expected a time"},
      {R"({"lenght": 1})", "Animation.clip: unknown key 'lenght'"},
      {R"([1])", "Animation.clip: a clip is"},
  };
  for (const Case& c : cases) {
    std::string error = loadError(scene(c.clip));
    EXPECT_NE(error.find(c.want), std::string::npos) << c.clip << "\n  gave: " << error;
  }
}

TEST_F(AnimTest, BadControllerStatesAreLoadErrorsNamingTheField) {
  auto scene = [](const std::string& states) {
    return R"({"objects": [{"name": "P", "components": [{"type": "AnimationController", "bools": ["x"], "states": )" +
           states + "}]}]}";
  };
  struct Case {
    std::string states;
    std::string want;
  };
  // A fault in a state's clip is reported with the clip's own message behind the state's index, as
  // in "[0].clip: tracks: expected an array".
  const Case cases[] = {
      {R"([{"name": "S", "transitions": [{"to": "Nowhere", "when": "x"}]}])",
       "bad.json: P: AnimationController.states: [0].transitions[0].to: no state named 'Nowhere'"},
      {R"([{"name": "S"}, {"name": "S"}])", "states: [1].name: a second state named 'S'"},
      {R"([{"name": "S", "default": true}, {"name": "T", "default": true}])", "[1].default: only one state"},
      {R"([{"name": "S", "transitions": [{"to": "S", "when": "x"}]}])", "[0].transitions[0].to: a state cannot go to itself"},
      {R"([{"name": "S", "transitions": [{"to": "S"}]}])", "[0].transitions[0].when: expected a parameter name"},
      {R"([{"name": "S", "clip": {"tracks": 3}}])", "states: [0].clip: tracks: expected an array"},
      {R"([{"clip": {}}])", "[0].name: expected a state name"},
  };
  for (const Case& c : cases) {
    std::string error = loadError(scene(c.states));
    EXPECT_NE(error.find(c.want), std::string::npos) << c.states << "\n  gave: " << error;
  }
}

TEST_F(AnimTest, AMissingTargetIsWarnedAndTheRestPlays) {
  hv::LogCapture log;
  ASSERT_TRUE(load(R"([{"type": "Animation", "clip": {"length": 1, "tracks": [
      {"path": "Gone", "property": "scale", "keys": [[0, [1, 1, 1]], [1, [2, 2, 2]]]},
      {"path": "Plain", "property": "color", "keys": [[0, [1, 1, 1, 1]]]},
      {"property": "position", "keys": [[0, [0, 0, 0]], [1, [4, 0, 0]]]}]}}])",
                   R"([{"name": "Plain"}])"));
  // Unlike a malformed clip, a target that is absent or lacks the needed component is only warned
  // about. The position track still plays and is halfway to 4, so x is 2.
  w.stepFrames(1, 0.5f);
  EXPECT_FLOAT_EQ(a().transform().localPosition().x, 2.0f);
  EXPECT_TRUE(log.contains("no object at 'Gone'"));
  EXPECT_TRUE(log.contains("'A/Plain' has no Image or Text"));
}

}  // namespace
