// Frame time, time scale, fixed steps, delayed calls by name and delayed destruction.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/probes.h"
#include "support/test_world.h"

namespace {

using hv::Ref;
using hv::SceneObject;
using testing_support::componentAt;
using testing_support::FixedCounter;
using testing_support::objectAt;
using testing_support::Probe;
using testing_support::TestWorld;

// Two active objects, of which only Clock has a FixedCounter. One frame has run and the journal is
// cleared, so a test finds only lines it caused itself.
class TimeAndInvoke : public testing_support::ProbeTest {
protected:
  TimeAndInvoke() {
    EXPECT_TRUE(w.loadText(R"({"objects": [{"name": "Clock", "components": [{"type": "Probe"}, {"type": "FixedCounter"}]},
                                           {"name": "Other", "components": [{"type": "Probe"}]}]})"));
    w.stepFrames(1);
    journal().clear();
  }
  Probe& clock() { return componentAt(w.world(), "Clock"); }
  // Counts whole journal lines, so one object's calls are not mixed up with another's.
  long pings(const std::string& who = "Clock") { return std::count(journal().begin(), journal().end(), who + ".Ping"); }
  TestWorld w;
};

// Ten frames of 0.1 s add 1.0 s of game time, ten at half scale add 0.5 s and ten at scale 0 add
// none, while real time reaches 3.0 s. The frame at a negative scale still adds 0.1 s of real
// time, hence 3.1 at the end.
TEST_F(TimeAndInvoke, GameTimeFollowsTheScaleRealTimeDoesNot) {
  hv::Time& t = w->time;
  const double game0 = t.time, real0 = t.unscaledTime;
  const uint64_t frame0 = t.frameCount;
  w.stepFrames(10, 0.1f);
  EXPECT_NEAR(t.time - game0, 1.0, 1e-5);
  t.timeScale = 0.5f;
  w.stepFrames(10, 0.1f);
  EXPECT_NEAR(t.deltaTime, 0.05f, 1e-6f);
  EXPECT_NEAR(t.unscaledDeltaTime, 0.1f, 1e-6f);
  EXPECT_NEAR(t.time - game0, 1.5, 1e-5);
  t.timeScale = 0.0f;
  w.stepFrames(10, 0.1f);
  EXPECT_EQ(t.deltaTime, 0.0f);
  EXPECT_NEAR(t.time - game0, 1.5, 1e-5);
  EXPECT_NEAR(t.unscaledTime - real0, 3.0, 1e-5);
  EXPECT_EQ(t.frameCount - frame0, 30u);
  t.timeScale = -2.0f;  // read as 0, never backwards
  w->step(0.1f);
  EXPECT_NEAR(t.time - game0, 1.5, 1e-5);
  t.timeScale = 1.0f;
  w->step(-1.0f);  // a clock that went backwards moves nothing
  EXPECT_NEAR(t.unscaledTime - real0, 3.1, 1e-5);
}

// One second of game time holds 50 fixed steps, fewer than the 60 frames, so some frames run none.
// At half scale the same second of real time adds 25, which makes 75.
TEST_F(TimeAndInvoke, FixedStepsCountGameTime) {
  auto& fixed = componentAt<FixedCounter>(w.world(), "Clock");
  fixed.steps = 0;
  w.stepSeconds(1.0);  // 60 frames of 1/60 s
  EXPECT_EQ(fixed.steps, 50);
  w->time.timeScale = 0.5f;
  w.stepSeconds(1.0);
  EXPECT_EQ(fixed.steps, 75);
  w->time.timeScale = 0.0f;
  w.stepSeconds(1.0);
  EXPECT_EQ(fixed.steps, 75);
}

TEST_F(TimeAndInvoke, ADelayedCallRunsWhenItsGameTimeHasPassed) {
  clock().invoke("Ping", 0.5f);
  EXPECT_TRUE(clock().isInvoking("Ping"));
  EXPECT_TRUE(clock().isInvoking(""));  // any method
  EXPECT_FALSE(clock().isInvoking("Count"));
  EXPECT_FALSE(componentAt(w.world(), "Other").isInvoking("Ping"));
  // These four frames reach 0.4 s, short of the 0.5 s delay; the fifth brings the call.
  w.stepFrames(4, 0.1f);
  EXPECT_EQ(pings(), 0);
  w.stepFrames(1, 0.1f);
  EXPECT_EQ(pings(), 1);
  EXPECT_FALSE(clock().isInvoking("Ping"));
  w.stepFrames(10, 0.1f);
  EXPECT_EQ(pings(), 1);
}

// Even a delay of 0 does not run the call inside invoke(): it waits for the next frame and comes
// after the updates of both objects.
TEST_F(TimeAndInvoke, ADelayedCallRunsAfterOnUpdateOfItsFrame) {
  clock().invoke("Ping", 0.0f);
  w.stepFrames(1);
  EXPECT_EQ(journal(), (std::vector<std::string>{"Clock.onUpdate", "Other.onUpdate", "Clock.Ping"}));
}

TEST_F(TimeAndInvoke, DelayedCallsStandStillAtTimeScaleZero) {
  clock().invoke("Ping", 0.3f);
  w.stepFrames(2, 0.1f);
  w->time.timeScale = 0.0f;
  // Ten seconds of real time pass here, and the call still lacks 0.1 s of game time.
  w.stepFrames(100, 0.1f);
  EXPECT_EQ(pings(), 0);
  EXPECT_TRUE(clock().isInvoking("Ping"));
  w->time.timeScale = 1.0f;
  w.stepFrames(1, 0.1f);
  EXPECT_EQ(pings(), 1);
}

// Delayed calls differ here from tasks, which are dropped when their object is deactivated: these
// come due although one object is inactive and the other component disabled.
TEST_F(TimeAndInvoke, DelayedCallsSurviveDeactivationAndDisabling) {
  clock().invoke("Ping", 0.2f);
  componentAt(w.world(), "Other").invoke("Ping", 0.2f);
  componentAt(w.world(), "Other").setEnabled(false);
  objectAt(w.world(), "Clock").setActive(false);
  w.stepFrames(3, 0.1f);
  EXPECT_EQ(pings("Clock"), 1);
  EXPECT_EQ(pings("Other"), 1);
}

// Covers both ways for a component to go, with its whole object and by itself. The calls left
// behind disappear without an error line.
TEST_F(TimeAndInvoke, DelayedCallsDieWithTheirComponent) {
  hv::LogCapture log;
  clock().invoke("Ping", 0.2f);
  componentAt(w.world(), "Other").invoke("Ping", 0.2f);
  w->destroy(objectAt(w.world(), "Clock"));
  w->destroy(componentAt(w.world(), "Other"));
  w.stepFrames(5, 0.1f);
  EXPECT_EQ(pings("Clock"), 0);
  EXPECT_EQ(pings("Other"), 0);
  EXPECT_TRUE(log.errors().empty());
}

TEST_F(TimeAndInvoke, CancelInvokeStopsAllOrOneByName) {
  Probe& other = componentAt(w.world(), "Other");
  clock().invoke("Ping", 0.2f);
  clock().invoke("Count", 0.2f);
  other.invoke("Ping", 0.2f);
  // Names one method of one component, so Clock's Ping and Other's Ping both stay queued.
  w->cancelInvoke(clock(), "Count");
  EXPECT_TRUE(clock().isInvoking("Ping"));
  EXPECT_FALSE(clock().isInvoking("Count"));
  w.stepFrames(3, 0.1f);
  EXPECT_EQ(pings("Clock"), 1);
  EXPECT_EQ(clock().counter, 0);

  clock().invoke("Ping", 0.2f);
  clock().invoke("Count", 0.3f);
  // Without a name it removes everything this component has queued, here both calls.
  clock().cancelInvoke();
  EXPECT_FALSE(clock().isInvoking(""));
  EXPECT_EQ(pings("Other"), 1);  // only its own calls went
  w.stepFrames(5, 0.1f);
  EXPECT_EQ(pings("Clock"), 1);
  EXPECT_EQ(clock().counter, 0);
}

TEST_F(TimeAndInvoke, ACallCancelledByAnEarlierCallOfTheSameFrameDoesNotRun) {
  clock().invoke("StopInvokes", 0.2f);
  clock().invoke("Ping", 0.2f);   // due together, queued later
  clock().invoke("Count", 0.25f);  // due in the same frame, later
  // One long frame makes all three calls due at once. StopInvokes runs first, so a due call must
  // be checked again just before it runs and not only when the frame collects it.
  w.stepFrames(1, 0.3f);
  w.stepFrames(3, 0.1f);
  EXPECT_EQ(pings(), 0);
  EXPECT_EQ(clock().counter, 0);
  EXPECT_FALSE(clock().isInvoking(""));
}

// The two Pings are due at 0.1 s and run in the order they were queued. Count was queued first but
// is due at 0.3 s; it leaves no journal line, so only the counter shows that it ran.
TEST_F(TimeAndInvoke, CallsDueTogetherRunInDueThenQueueOrder) {
  clock().invoke("Count", 0.3f);
  clock().invoke("Ping", 0.1f);
  componentAt(w.world(), "Other").invoke("Ping", 0.1f);
  Probe& c = clock();
  w.stepFrames(1, 0.5f);
  EXPECT_EQ(journal(), (std::vector<std::string>{"Clock.onUpdate", "Other.onUpdate", "Clock.Ping", "Other.Ping"}));
  EXPECT_EQ(c.counter, 1);
}

TEST_F(TimeAndInvoke, UnknownMethodsAndMissingArgumentsAreOneErrorLineEach) {
  hv::LogCapture log;
  clock().invoke("NoSuchMethod", 0.1f);
  clock().invoke("SetInt", 0.1f);  // needs an argument a delayed call cannot give
  clock().invoke("Ping", 0.1f);
  w.stepFrames(2, 0.1f);
  auto errors = log.errors();
  // The call is accepted in both cases and the error appears when it comes due, one line each and
  // in queue order.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("'Clock'"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("NoSuchMethod"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("SetInt"), std::string::npos) << errors[1];
  EXPECT_EQ(pings(), 1);  // the rest still ran
}

TEST_F(TimeAndInvoke, DestroyAfterADelayCountsGameTime) {
  // The Ref turns false once its object is gone, so it can be tested after the destruction, where
  // a plain reference would dangle.
  Ref<SceneObject> clockObject = &objectAt(w.world(), "Clock");
  w->destroy(*clockObject, 0.5f);
  w.stepFrames(4, 0.1f);
  EXPECT_TRUE(clockObject);
  w->time.timeScale = 0.0f;
  w.stepFrames(50, 0.1f);
  EXPECT_TRUE(clockObject);
  w->time.timeScale = 1.0f;
  w.stepFrames(1, 0.1f);
  EXPECT_FALSE(clockObject);
  EXPECT_NE(std::find(journal().begin(), journal().end(), "Clock.onDestroy"), journal().end());
}

TEST_F(TimeAndInvoke, DestroyOfAComponentAfterADelay) {
  Ref<Probe> other = &componentAt(w.world(), "Other");
  // Taken before the destruction, because the component can no longer lead to its object
  // afterwards.
  Ref<SceneObject> otherObject = &other->object();
  w->destroy(*other, 0.3f);
  w.stepFrames(2, 0.1f);
  EXPECT_TRUE(other);
  w.stepFrames(1, 0.1f);
  EXPECT_FALSE(other);
  EXPECT_TRUE(otherObject);
}

TEST_F(TimeAndInvoke, DestroyingTwiceOrParentAndChildTogetherIsHarmless) {
  SceneObject& parent = w->createObject("Parent");
  SceneObject& child = w->createObject("Child", &parent);
  child.addComponent<Probe>();
  Ref<SceneObject> p = &parent, c = &child;
  w->destroy(child);
  w->destroy(parent);
  w->destroy(parent);
  // Accepted because the child still exists until the end of the frame. This request comes due at
  // 0.2 s, when the object is long gone, and the five frames below run past that point.
  w->destroy(child, 0.2f);
  journal().clear();
  w.stepFrames(5, 0.1f);
  EXPECT_FALSE(p);
  EXPECT_FALSE(c);
  // Four requests reach the child, two of its own and two through its parent, yet onDestroy runs
  // once.
  EXPECT_EQ(std::count(journal().begin(), journal().end(), "Child.onDestroy"), 1);
}

}  // namespace
