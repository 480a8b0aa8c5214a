// Coroutine tasks owned by components, and the main-loop dispatcher.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "support/probes.h"
#include "support/test_world.h"

namespace {

using testing_support::componentAt;
using testing_support::objectAt;
using testing_support::Probe;
using testing_support::TestWorld;

// Sets a flag when the coroutine frame holding it is destroyed.
struct FrameGuard {
  // The flag must outlive the coroutine frame, because the destructor writes through this pointer.
  bool* destroyed;
  ~FrameGuard() { *destroyed = true; }
};

// Notes the frame number at the start and after each wait.
hv::Task everyFrame(hv::World& w, std::vector<uint64_t>& seen, int waits, bool* destroyed = nullptr) {
  // Gives the guard somewhere to write when the caller passes no flag. It is declared before the
  // guard, so it is still alive when the guard's destructor runs.
  bool unused = false;
  FrameGuard guard{destroyed ? destroyed : &unused};
  seen.push_back(w.time.frameCount);
  // One entry at the start and one per wait: with waits = 3 a task that runs to its end leaves
  // four entries.
  for (int i = 0; i < waits; ++i) {
    co_await hv::nextFrame();
    seen.push_back(w.time.frameCount);
  }
}

// The frame holds references to the world and the vector across the wait, so both must live until
// the task has ended or been dropped.
hv::Task afterGameSeconds(hv::World& w, double s, std::vector<double>& at) {
  co_await hv::seconds(s);
  at.push_back(w.time.time);
}

hv::Task afterRealSeconds(hv::World& w, double s, std::vector<double>& at) {
  co_await hv::realSeconds(s);
  at.push_back(w.time.unscaledTime);
}

// The flag is taken by reference, so the condition sees a change the test makes after the task has
// started.
hv::Task whenTrue(const bool& flag, std::vector<std::string>& out) {
  out.push_back("waiting");
  co_await hv::until([&flag] { return flag; });
  out.push_back("resumed");
}

// It spans two frames: started in frame f, it ends in f + 2. A failure is thrown after the waits,
// so the exception comes out of a resumed step and not out of the first call.
hv::Task child(hv::World& w, std::vector<std::string>& out, bool fail) {
  out.push_back("child start " + std::to_string(w.time.frameCount));
  co_await hv::nextFrame();
  co_await hv::nextFrame();
  if (fail) throw std::runtime_error("child failed");
  out.push_back("child end " + std::to_string(w.time.frameCount));
}

// The second child runs whether or not the first one failed, which shows that the parent can go on
// waiting after it has caught an exception.
hv::Task parent(hv::World& w, std::vector<std::string>& out, bool childFails) {
  out.push_back("parent start");
  try {
    co_await child(w, out, childFails);
  } catch (const std::runtime_error& e) {
    out.push_back(std::string("caught ") + e.what());
  }
  out.push_back("parent after child " + std::to_string(w.time.frameCount));
  co_await child(w, out, false);
  out.push_back("parent end");
}

// The wait comes first so that the exception is raised while a frame is running, not inside
// startTask().
hv::Task throwsAfterAFrame() {
  co_await hv::nextFrame();
  throw std::runtime_error("task broke");
}

// Gives each test a world with an active Owner and an inactive Asleep, one frame old. The world is
// a member and outlives the locals of a test body, so a test that passes its own destroyed flag
// must see the task dropped before it returns; otherwise the guard would write to a dead variable.
class Tasks : public testing_support::ProbeTest {
protected:
  Tasks() {
    // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor.
    EXPECT_TRUE(w.loadText(R"({"objects": [{"name": "Owner", "components": [{"type": "Probe"}]},
                                           {"name": "Asleep", "active": false, "components": [{"type": "Probe"}]}]})"));
    w.stepFrames(1);
  }
  Probe& owner() { return componentAt(w.world(), "Owner"); }
  TestWorld w;
};

// Three waits need three frames; the other two of the five show that a finished task adds nothing
// more.
TEST_F(Tasks, NextFrameResumesOncePerFrame) {
  std::vector<uint64_t> seen;
  const uint64_t f = w->time.frameCount;
  owner().startTask(everyFrame(w.world(), seen, 3));
  EXPECT_EQ(seen, std::vector<uint64_t>{f});  // runs up to its first wait at once
  w.stepFrames(5);
  EXPECT_EQ(seen, (std::vector<uint64_t>{f, f + 1, f + 2, f + 3}));
  EXPECT_EQ(w->tasks().size(), 0u);  // finished tasks are freed
}

TEST_F(Tasks, ATaskStartedInOnUpdateWaitsForTheNextFrameNotTheSameOne) {
  std::vector<uint64_t> seen;
  owner().whenUpdated = [&](Probe& p) {
    // The first entry is written inside startTask(), so seen is no longer empty at the next update
    // and only one task is started.
    if (seen.empty()) p.startTask(everyFrame(w.world(), seen, 1));
  };
  w.stepFrames(1);
  // Read after the step, this is the number of the frame that has just run. A second entry at this
  // point would mean that the task was resumed in the frame that started it.
  const uint64_t f = w->time.frameCount;
  EXPECT_EQ(seen, std::vector<uint64_t>{f});
  w.stepFrames(1);
  EXPECT_EQ(seen, (std::vector<uint64_t>{f, f + 1}));
}

// Four frames of 0.1 s leave the wait at 0.4 of 0.5 s. The 50 frames at scale 0 add no game time,
// so a single frame at scale 1 completes it.
TEST_F(Tasks, SecondsCountGameTimeAndFreezeAtScaleZero) {
  std::vector<double> at;
  const double t0 = w->time.time;
  owner().startTask(afterGameSeconds(w.world(), 0.5, at));
  w.stepFrames(4, 0.1f);
  EXPECT_TRUE(at.empty());
  w->time.timeScale = 0.0f;
  w.stepFrames(50, 0.1f);
  EXPECT_TRUE(at.empty());
  w->time.timeScale = 1.0f;
  w.stepFrames(1, 0.1f);
  ASSERT_EQ(at.size(), 1u);
  EXPECT_NEAR(at[0] - t0, 0.5, 1e-5);
}

TEST_F(Tasks, RealSecondsRunAtScaleZero) {
  std::vector<double> at;
  const double r0 = w->time.unscaledTime;
  // With game time frozen, only the unscaled clock can bring this wait to its end, on the fifth
  // frame of 0.1 s.
  w->time.timeScale = 0.0f;
  owner().startTask(afterRealSeconds(w.world(), 0.5, at));
  w.stepFrames(4, 0.1f);
  EXPECT_TRUE(at.empty());
  w.stepFrames(1, 0.1f);
  ASSERT_EQ(at.size(), 1u);
  EXPECT_NEAR(at[0] - r0, 0.5, 1e-5);
}

TEST_F(Tasks, UntilChecksOncePerFrame) {
  bool flag = false;
  std::vector<std::string> out;
  owner().startTask(whenTrue(flag, out));
  w.stepFrames(3);
  EXPECT_EQ(out, std::vector<std::string>{"waiting"});
  flag = true;
  EXPECT_EQ(out.size(), 1u);  // not before the frame runs
  w.stepFrames(1);
  EXPECT_EQ(out, (std::vector<std::string>{"waiting", "resumed"}));
}

// With f as the starting frame, the first child ends in f + 2 and the parent goes on in that same
// frame. The second child therefore starts in f + 2 as well and ends in f + 4, within the six
// frames stepped.
TEST_F(Tasks, AChildTaskRunsToItsEndBeforeTheParentGoesOn) {
  std::vector<std::string> out;
  const uint64_t f = w->time.frameCount;
  auto n = [f](int d) { return std::to_string(f + d); };
  owner().startTask(parent(w.world(), out, false));
  w.stepFrames(6);
  EXPECT_EQ(out, (std::vector<std::string>{"parent start", "child start " + n(0), "child end " + n(2),
                                           "parent after child " + n(2), "child start " + n(2), "child end " + n(4),
                                           "parent end"}));
  EXPECT_EQ(w->tasks().size(), 0u);
}

TEST_F(Tasks, AChildsExceptionReachesItsParent) {
  std::vector<std::string> out;
  hv::LogCapture log;
  owner().startTask(parent(w.world(), out, true));
  w.stepFrames(6);
  ASSERT_GE(out.size(), 3u);
  // A failing child leaves no "child end" line, so the parent's catch comes third, after the two
  // start lines.
  EXPECT_EQ(out[2], "caught child failed");
  EXPECT_EQ(out.back(), "parent end");
  // An exception that the parent catches is not logged as an error.
  EXPECT_TRUE(log.errors().empty());
}

TEST_F(Tasks, AnUncaughtExceptionIsOneErrorLine) {
  hv::LogCapture log;
  owner().startTask(throwsAfterAFrame());
  w.stepFrames(3);
  // Fatal, because the lines below index into the list.
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_NE(log.errors()[0].find("task broke"), std::string::npos);
  EXPECT_NE(log.errors()[0].find("'Owner'"), std::string::npos) << log.errors()[0];
  EXPECT_EQ(w->tasks().size(), 0u);
}

TEST_F(Tasks, DeactivationDropsTasksForGood) {
  std::vector<uint64_t> seen;
  bool destroyed = false;
  // With 100 waits the task cannot end by itself in the few frames stepped here, so a destroyed
  // frame must come from the deactivation.
  owner().startTask(everyFrame(w.world(), seen, 100, &destroyed));
  w.stepFrames(2);
  ASSERT_EQ(seen.size(), 3u);
  objectAt(w.world(), "Owner").setActive(false);
  EXPECT_TRUE(destroyed);  // the frame is gone at once
  w.stepFrames(2);
  objectAt(w.world(), "Owner").setActive(true);
  w.stepFrames(3);
  // Still the start and two frames: activating the object again does not bring the task back.
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(w->tasks().size(), 0u);
}

TEST_F(Tasks, DeactivatingAParentDropsTheTasksBelowIt) {
  std::vector<uint64_t> seen;
  bool destroyed = false;
  hv::SceneObject& kid = w->createObject("Kid", &objectAt(w.world(), "Owner"));
  // The task belongs to the child, yet switching off the parent drops it at once, with no frame
  // stepped in between.
  kid.addComponent<Probe>().startTask(everyFrame(w.world(), seen, 100, &destroyed));
  objectAt(w.world(), "Owner").setActive(false);
  EXPECT_TRUE(destroyed);
}

TEST_F(Tasks, DestructionDropsTasksAtTheEndOfTheFrame) {
  std::vector<uint64_t> seen;
  bool destroyed = false;
  owner().startTask(everyFrame(w.world(), seen, 100, &destroyed));
  w->destroy(objectAt(w.world(), "Owner"));
  // Unlike deactivation, destroy() is deferred, so the task is resumed once more in the coming
  // frame: the entry from the start plus that one make two.
  EXPECT_FALSE(destroyed);
  w.stepFrames(1);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(seen.size(), 2u);  // it still had this frame
  w.stepFrames(2);
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(Tasks, DisablingOnlyTheComponentKeepsItsTasks) {
  std::vector<uint64_t> seen;
  owner().startTask(everyFrame(w.world(), seen, 3));
  owner().setEnabled(false);
  w.stepFrames(4);
  // All four entries arrive, one from the start and three from waits, although the component is
  // disabled before the first wait is over.
  EXPECT_EQ(seen.size(), 4u);
}

TEST_F(Tasks, ATaskOnAnInactiveObjectNeverStarts) {
  std::vector<uint64_t> seen;
  componentAt(w.world(), "Asleep").startTask(everyFrame(w.world(), seen, 3));
  objectAt(w.world(), "Asleep").setActive(true);
  w.stepFrames(4);
  // Not even the entry before the first wait is there, so the body never ran, and activating the
  // object later does not make up for it.
  EXPECT_TRUE(seen.empty());
}

TEST_F(Tasks, StopAllTasksEndsOnlyThatComponentsTasks) {
  std::vector<uint64_t> mine, theirs;
  hv::SceneObject& other = w->createObject("Other");
  owner().startTask(everyFrame(w.world(), mine, 10));
  other.addComponent<Probe>().startTask(everyFrame(w.world(), theirs, 10));
  owner().stopAllTasks();
  w.stepFrames(2);
  // Only the entry written at the start, since the task was stopped before a frame ran. The other
  // component's task goes on and has two more.
  EXPECT_EQ(mine.size(), 1u);
  EXPECT_EQ(theirs.size(), 3u);
}

// Deactivation normally destroys the frame at once, but here the frame is the one running, so it
// is let run to its next wait.
hv::Task switchesItselfOff(Probe& self, std::vector<std::string>& out) {
  co_await hv::nextFrame();
  out.push_back("before");
  self.object().setActive(false);
  out.push_back("after");  // it finishes the step it is in
  co_await hv::nextFrame();
  out.push_back("never");
}

TEST_F(Tasks, ATaskThatDeactivatesItsOwnObjectStopsAtItsNextWait) {
  std::vector<std::string> out;
  owner().startTask(switchesItselfOff(owner(), out));
  w.stepFrames(3);
  // The object is made active again to show that the task was dropped and not merely held back:
  // "never" must still be missing.
  objectAt(w.world(), "Owner").setActive(true);
  w.stepFrames(2);
  EXPECT_EQ(out, (std::vector<std::string>{"before", "after"}));
  EXPECT_EQ(w->tasks().size(), 0u);
}

hv::Task startsAnother(Probe& self, hv::World& w, std::vector<uint64_t>& seen) {
  co_await hv::nextFrame();
  self.startTask(everyFrame(w, seen, 1));
}

// The inner task writes its first entry while the outer one is being resumed, but its own wait
// lasts until the following frame.
TEST_F(Tasks, ATaskCanStartAnotherTask) {
  std::vector<uint64_t> seen;
  owner().startTask(startsAnother(owner(), w.world(), seen));
  w.stepFrames(1);
  const uint64_t f = w->time.frameCount;
  EXPECT_EQ(seen, std::vector<uint64_t>{f});
  w.stepFrames(1);
  EXPECT_EQ(seen, (std::vector<uint64_t>{f, f + 1}));
}

// ---------------------------------------------------------------- dispatcher

class Dispatch : public testing_support::ProbeTest {};

TEST_F(Dispatch, WorkPostedFromAnotherThreadRunsOnTheMainThreadAtTheStartOfTheNextFrame) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(R"({"objects": [{"name": "Main", "components": [{"type": "Probe"}]}]})"));
  w.stepFrames(1);
  // Drops the lines written while the scene loaded and ran its first frame.
  journal().clear();
  const std::thread::id mainThread = std::this_thread::get_id();
  std::thread::id ranOn;
  uint64_t ranInFrame = 0;
  std::thread worker([&] {
    // The index is captured by value because the work runs after this loop is over.
    for (int i = 0; i < 3; ++i)
      w->dispatcher.post([&, i] {
        ranOn = std::this_thread::get_id();
        ranInFrame = w->time.frameCount;
        journal().push_back("posted " + std::to_string(i));
      });
  });
  // Once the worker has ended, the queue holds all three pieces and nothing more can arrive, so
  // the checks below are exact.
  worker.join();
  EXPECT_TRUE(journal().empty());
  EXPECT_EQ(w->dispatcher.pending(), 3u);
  w.stepFrames(1);
  EXPECT_EQ(ranOn, mainThread);
  EXPECT_EQ(ranInFrame, w->time.frameCount);
  // The posted lines stand in posting order and before onUpdate, which places the queue at the
  // start of the frame.
  EXPECT_EQ(journal(), (std::vector<std::string>{"posted 0", "posted 1", "posted 2", "Main.onUpdate"}));
  EXPECT_EQ(w->dispatcher.pending(), 0u);
}

// Work that posts again cannot prolong the frame it runs in: the inner piece raises runs to 2 only
// on the second step.
TEST_F(Dispatch, WorkPostedWhileTheQueueRunsWaitsAFrame) {
  TestWorld w;
  int runs = 0;
  uint64_t secondFrame = 0;
  w->dispatcher.post([&] {
    ++runs;
    w->dispatcher.post([&] {
      ++runs;
      secondFrame = w->time.frameCount;
    });
  });
  w.stepFrames(1);
  EXPECT_EQ(runs, 1);
  w.stepFrames(1);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(secondFrame, w->time.frameCount);
}

// The throwing piece stands between two good ones, so the result {1, 3} shows that the queue goes
// on after an exception.
TEST_F(Dispatch, PostedWorkThatThrowsIsOneErrorLineAndTheRestStillRuns) {
  TestWorld w;
  hv::LogCapture log;
  std::vector<int> ran;
  w->dispatcher.post([&] { ran.push_back(1); });
  w->dispatcher.post([] { throw std::runtime_error("sdk callback broke"); });
  w->dispatcher.post([&] { ran.push_back(3); });
  w.stepFrames(1);
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_NE(log.errors()[0].find("sdk callback broke"), std::string::npos);
  w.stepFrames(1);
  EXPECT_EQ(ran.size(), 2u);  // nothing runs twice
}

TEST_F(Dispatch, ManyThreadsPostingAtOnceLoseNothing) {
  TestWorld w;
  // Holds the threads back until all four exist, so that their posts really overlap.
  std::atomic<bool> go{false};
  // A plain int is enough, because the increments run on the main thread inside stepFrames(); the
  // workers only post them.
  int total = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < 500; ++i) w->dispatcher.post([&] { ++total; });
    });
  go = true;
  for (auto& t : threads) t.join();
  w.stepFrames(1);
  // Four threads with 500 posts each, all run in a single frame.
  EXPECT_EQ(total, 2000);
}

}  // namespace
