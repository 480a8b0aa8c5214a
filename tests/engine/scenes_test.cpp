// Scene loads: by name and build index at the end of the frame, objects kept
// across loads, the scene-loaded event, and asynchronous loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/load_gate.h"
#include "support/probes.h"
#include "support/temp_content.h"
#include "support/test_world.h"

namespace {

using hv::AsyncOperation;
using hv::Ref;
using hv::SceneObject;
using testing_support::componentAt;
using testing_support::LoadGate;
using testing_support::objectAt;
using testing_support::Probe;
using testing_support::TempContent;
using testing_support::TestWorld;

// Many objects, so that a build reports progress on the way.
std::string bigScene(int objects) {
  // The comma goes before every object but the first, so bigScene(2) gives N0 and N1 with Marker
  // ids 0 and 1 and no trailing comma, and bigScene(0) still gives valid JSON with an empty list.
  std::string s = R"({"objects": [)";
  for (int i = 0; i < objects; ++i) {
    if (i) s += ",";
    s += R"({"name": "N)" + std::to_string(i) + R"(", "components": [{"type": "Marker", "id": )" + std::to_string(i) +
         "}]}";
  }
  return s + "]}";
}

// Starts each test in "First" with three live objects: Keeper, its child Hat, and Local. The order
// of the addScene calls fixes the build indices the tests rely on: First 0, Second 1, Big 2,
// Broken 3. Adding a scene anywhere but at the end shifts them.
class Scenes : public testing_support::ProbeTest {
protected:
  Scenes() {
    content.addScene("First", R"({"objects": [
        {"name": "Keeper", "components": [{"type": "Probe"}], "children": [{"name": "Hat"}]},
        {"name": "Local", "components": [{"type": "Probe"}]}]})");
    content.addScene("Second", R"({"objects": [{"name": "Two", "components": [{"type": "Probe"}]}]})");
    content.addScene("Big", bigScene(3000));
    content.addScene("Broken", R"({"objects": [{"name": "Bad", "components": [{"type": "NoSuchComponent"}]}]})");
    w = std::make_unique<TestWorld>(content.dir());
    EXPECT_TRUE((*w)->loadSceneNow("First"));
  }
  hv::World& world() { return w->world(); }
  // Steps until the operation is built (held or done).
  void stepUntilBuilt(const AsyncOperation& op, std::vector<float>* samples = nullptr) {
    // The sample is taken before the check, so the value that ends the wait is recorded too.
    // isDone() is tested as well because a failed load is done without ever reaching 0.9.
    EXPECT_TRUE(w->stepUntil([&] {
      if (samples) samples->push_back(op.progress());
      return op.isDone() || op.progress() >= 0.9f;
    }));
  }
  void stepUntilDone(const AsyncOperation& op) {
    EXPECT_TRUE(w->stepUntil([&] { return op.isDone(); }));
  }
  // Builds wait at `gate` from now on; the gate is destroyed (opened) before the world.
  void holdBuilds() {
    world().setSceneSource(gate.source(content.dir()));
    gate.close();
  }
  // Members are destroyed in reverse order: the gate opens first, then the world joins its loader,
  // then the content goes. With the gate declared before the world, a build still held at it would
  // keep the world's destructor waiting.
  TempContent content;
  std::unique_ptr<TestWorld> w;
  LoadGate gate;
};

TEST_F(Scenes, LoadByNameHappensAtTheEndOfTheFrame) {
  // A Ref turns false once its object is destroyed, so it can be tested after the load, where a
  // plain reference would dangle.
  Ref<SceneObject> local = &objectAt(world(), "Local");
  bool oldSceneRanThisFrame = false;
  componentAt(world(), "Local").whenUpdated = [&](Probe& p) {
    p.world().loadScene("Second");
    // Read right after the request and inside the same update: the name must still be "First",
    // since the switch waits for the end of the frame.
    oldSceneRanThisFrame = p.world().currentSceneName() == "First";
  };
  w->stepFrames(1);
  EXPECT_TRUE(oldSceneRanThisFrame);
  EXPECT_EQ(world().currentSceneName(), "Second");
  EXPECT_EQ(world().currentScene()->buildIndex, 1);
  EXPECT_FALSE(local);
  EXPECT_NE(world().find("Two"), nullptr);
}

TEST_F(Scenes, LoadByBuildIndex) {
  EXPECT_EQ(world().buildOrder(), (std::vector<std::string>{"First", "Second", "Big", "Broken"}));
  EXPECT_EQ(world().currentScene()->buildIndex, 0);
  world().loadScene(1);
  EXPECT_EQ(world().currentSceneName(), "First");
  w->stepFrames(1);
  EXPECT_EQ(world().currentSceneName(), "Second");
  hv::LogCapture log;
  // Valid indices are 0 to 3, so 4 is just past the end and -1 just before the start. Each logs
  // one error and leaves the current scene in place.
  world().loadScene(4);
  world().loadScene(-1);
  w->stepFrames(1);
  EXPECT_EQ(world().currentSceneName(), "Second");
  EXPECT_EQ(log.errors().size(), 2u);
}

TEST_F(Scenes, OnlyScenesOfTheBuildListLoad) {
  hv::LogCapture log;
  // A name has to match an entry of the build list; a relative path is refused like any unknown
  // name.
  world().loadScene("../First");
  world().loadScene("Missing");
  w->stepFrames(1);
  EXPECT_EQ(world().currentSceneName(), "First");
  EXPECT_EQ(log.errors().size(), 2u);
  // The immediate load reports through its return value. It comes after the error count, so
  // whatever it logs does not disturb the two expected above.
  EXPECT_FALSE(world().loadSceneNow("Missing"));
}

TEST_F(Scenes, KeptObjectsSurviveLoadsWithTheirState) {
  SceneObject& keeper = objectAt(world(), "Keeper");
  Ref<Probe> probe = keeper.getComponent<Probe>();
  probe->counter = 41;
  world().keepAcrossLoads(*keeper.find("Hat"));  // a child: its root is kept instead
  // Runs one frame and then clears the journal, so that only the calls of the loading frame are
  // compared below.
  w->stepFrames(1);
  journal().clear();
  world().loadScene("Second");
  w->stepFrames(1);
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->counter, 41);
  EXPECT_TRUE(probe->isActiveAndEnabled());
  // The same object must still be there, not a copy: the address found by name is that of the
  // probe's own object.
  EXPECT_EQ(world().find("Keeper"), &probe->object());
  EXPECT_EQ(world().find("Local"), nullptr);
  // The keeper just goes on; the old scene goes down, the new one comes up.
  EXPECT_EQ(journal(), (std::vector<std::string>{"Keeper.onUpdate", "Local.onUpdate", "Local.onDisable",
                                                 "Local.onDestroy", "Two.onCreate", "Two.onEnable"}));
  world().loadScene("First");
  w->stepFrames(1);
  EXPECT_TRUE(probe);
  // Three probes: the kept Keeper, plus a new Keeper and a new Local. Loading "First" again
  // neither reuses nor replaces the kept object, so two objects are now named Keeper.
  EXPECT_EQ(world().findAll<Probe>().size(), 3u);  // the kept one and a fresh First
  // A kept object can still be destroyed.
  world().destroy(probe->object());
  w->stepFrames(1);
  EXPECT_FALSE(probe);
  EXPECT_TRUE(world().keptObjects().empty());
}

TEST_F(Scenes, TheSceneLoadedEventFiresAfterActivation) {
  std::vector<std::string> seen;
  int token = world().onSceneLoaded([&](hv::Scene& s) {
    // Looks the object up from inside the event. If the event fired before activation, the entry
    // would read "inactive", as it would if "Two" could not be found.
    SceneObject* two = world().find("Two");
    seen.push_back(s.name + (two && two->getComponent<Probe>()->isActiveAndEnabled() ? " active" : " inactive"));
  });
  world().loadScene("Second");
  w->stepFrames(1);
  EXPECT_EQ(seen, std::vector<std::string>{"Second active"});
  world().removeSceneLoaded(token);
  world().loadScene("First");
  w->stepFrames(1);
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(Scenes, BuildingReportsRisingProgressUpToOne) {
  // Calls the scene source directly, with no operation and no frames. The build's own progress
  // ends at 1.0, whereas an operation shows 0.9 for a scene that is built but not yet active.
  auto* source = world().sceneSource();
  std::vector<float> reports;
  std::string error;
  auto scene = source->build("Big", [&](float f) { reports.push_back(f); }, error);
  ASSERT_TRUE(scene) << error;
  EXPECT_EQ(scene->objectCount(), 3000u);
  ASSERT_GE(reports.size(), 3u);
  EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  EXPECT_GT(reports.front(), 0.0f);
  // An upper bound on the first report shows that progress starts early, rather than arriving in
  // one lump at the end.
  EXPECT_LT(reports.front(), 0.5f);
  EXPECT_EQ(reports.back(), 1.0f);
}

TEST_F(Scenes, AsyncLoadHoldsAtExactlyNineTenthsUntilActivationIsAllowed) {
  auto op = world().loadSceneAsync("Big");
  // Has to be set before the first step, or the load could activate as soon as it is built.
  op->allowSceneActivation = false;
  std::vector<float> samples;
  stepUntilBuilt(*op, &samples);
  ASSERT_FALSE(op->isDone()) << op->error();
  samples.push_back(op->progress());
  EXPECT_TRUE(std::is_sorted(samples.begin(), samples.end()));
  EXPECT_GE(samples.front(), 0.0f);
  // Compared exactly, not approximately: callers may test for progress() >= 0.9f, as
  // stepUntilBuilt does, and a value a hair below would keep them waiting.
  EXPECT_EQ(op->progress(), 0.9f);
  for (int i = 0; i < 5; ++i) {
    w->stepFrames(1);
    EXPECT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(world().currentSceneName(), "First");
  }
  op->allowSceneActivation = true;
  EXPECT_EQ(world().currentSceneName(), "First");  // on the main loop, not at once
  stepUntilDone(*op);
  EXPECT_TRUE(op->isDone());
  EXPECT_FALSE(op->failed());
  EXPECT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(world().currentSceneName(), "Big");
  EXPECT_EQ(world().currentScene()->buildIndex, 2);
  EXPECT_EQ(world().findAll<testing_support::Marker>().size(), 3000u);
}

TEST_F(Scenes, AsyncLoadByBuildIndexActivatesOnItsOwnWhenAllowed) {
  int loadedEvents = 0;
  // Registered after the fixture has loaded "First", so only the asynchronous load is counted.
  world().onSceneLoaded([&](hv::Scene&) { ++loadedEvents; });
  auto op = world().loadSceneAsync(1);
  stepUntilDone(*op);
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(op->sceneName(), "Second");
  EXPECT_EQ(world().currentSceneName(), "Second");
  EXPECT_EQ(loadedEvents, 1);
}

// The operation is taken by value, so the suspended coroutine keeps it alive. `out` is only a
// reference and must outlive the task.
hv::Task awaitLoad(std::shared_ptr<AsyncOperation> op, std::vector<std::string>& out) {
  co_await hv::untilDone(op);
  out.push_back(op->failed() ? "failed" : "done");
}

TEST_F(Scenes, AKeptTaskCanAwaitAnAsyncLoad) {
  std::vector<std::string> out;
  SceneObject& keeper = objectAt(world(), "Keeper");
  // The task runs on Keeper's Probe, so Keeper has to survive the scene switch for the task to
  // resume after it.
  world().keepAcrossLoads(keeper);
  auto op = world().loadSceneAsync("Second");
  keeper.getComponent<Probe>()->startTask(awaitLoad(op, out));
  stepUntilDone(*op);
  EXPECT_TRUE(out.empty());  // checked in the frame after
  w->stepFrames(1);
  EXPECT_EQ(out, std::vector<std::string>{"done"});
}

TEST_F(Scenes, AFailedAsyncLoadReportsFailureAndKeepsTheScene) {
  hv::LogCapture log;
  Ref<SceneObject> local = &objectAt(world(), "Local");
  auto op = world().loadSceneAsync("Broken");
  op->allowSceneActivation = false;  // failure is reported all the same
  stepUntilDone(*op);
  ASSERT_TRUE(op->isDone());
  EXPECT_TRUE(op->failed());
  EXPECT_LT(op->progress(), 1.0f);
  // The operation's error names the file and the unknown component type; the log entry checked
  // below also names the object, "Bad".
  EXPECT_NE(op->error().find("scenes/Broken.json"), std::string::npos) << op->error();
  EXPECT_NE(op->error().find("NoSuchComponent"), std::string::npos) << op->error();
  EXPECT_EQ(world().currentSceneName(), "First");
  EXPECT_TRUE(local);
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_NE(log.errors()[0].find("Bad"), std::string::npos) << log.errors()[0];
}

TEST_F(Scenes, AsyncLoadsOfUnknownScenesFail) {
  hv::LogCapture log;
  auto byIndex = world().loadSceneAsync(9);
  // A bad index has already failed when the call returns, with no frame stepped. The unknown name
  // is only required to fail while frames are stepped.
  EXPECT_TRUE(byIndex->isDone());
  EXPECT_TRUE(byIndex->failed());
  auto byName = world().loadSceneAsync("Nowhere");
  stepUntilDone(*byName);
  EXPECT_TRUE(byName->isDone());
  EXPECT_TRUE(byName->failed());
  EXPECT_EQ(world().currentSceneName(), "First");
  EXPECT_EQ(log.errors().size(), 2u);
}

// A restart pressed again and again: each request replaces the one before, only
// the newest is in flight, and every replaced scene is freed, never activated.
TEST_F(Scenes, ANewAsyncLoadReplacesTheOneInFlight) {
  const long baseline = SceneObject::liveCount();
  int loadedEvents = 0;
  world().onSceneLoaded([&](hv::Scene&) { ++loadedEvents; });
  // With the gate closed, the first build stays on the worker while the later requests pile up, so
  // the outcome does not depend on how fast scenes build.
  holdBuilds();
  std::vector<std::shared_ptr<AsyncOperation>> ops;
  for (int i = 0; i < 12; ++i) {
    ops.push_back(world().loadSceneAsync(i % 2 ? "Big" : "Second"));
    w->stepFrames(1);
  }
  ops.push_back(world().loadSceneAsync("Second"));
  ASSERT_TRUE(gate.waitUntilStarted(1));
  EXPECT_EQ(world().asyncLoadInFlight(), ops.back().get());
  // Stops before the last operation, the only one not replaced. Each error names its direct
  // successor: operation 0 loads "Second" and says it was replaced by a load of 'Big'.
  for (size_t i = 0; i + 1 < ops.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(ops[i]->isDone());
    EXPECT_TRUE(ops[i]->failed());
    EXPECT_TRUE(ops[i]->superseded());
    const std::string by = "replaced by a later load of '" + ops[i + 1]->sceneName() + "'";
    EXPECT_NE(ops[i]->error().find(by), std::string::npos) << ops[i]->error();
  }
  EXPECT_FALSE(ops.back()->isDone());
  gate.open();
  stepUntilDone(*ops.back());
  EXPECT_FALSE(ops.back()->failed()) << ops.back()->error();
  EXPECT_EQ(world().currentSceneName(), "Second");
  EXPECT_EQ(loadedEvents, 1);
  // The newest load being done does not mean the worker is idle, so wait for that before counting
  // builds and live objects.
  EXPECT_TRUE(w->stepUntil([&] { return !world().loaderBusy(); }));
  // The build already on the worker, then the newest: none of the ones between.
  EXPECT_EQ(gate.started(), 2);
  EXPECT_EQ(gate.finished(), 2);
  EXPECT_EQ(world().asyncLoadInFlight(), nullptr);
  // "First" (3 objects) gave way to "Second" (1); no built scene is left over.
  EXPECT_EQ(SceneObject::liveCount(), baseline - 2);
  // Dropping the handles must not change the count: replaced operations held on to no scene.
  ops.clear();
  EXPECT_EQ(SceneObject::liveCount(), baseline - 2);
}

// A load built and held back, then replaced: its scene is freed at once.
TEST_F(Scenes, AHeldLoadReplacedByAnyLaterRequestIsReleased) {
  struct Case {
    const char* name;
    std::function<void(hv::World&)> request;
  };
  const std::vector<Case> cases = {
      {"async", [](hv::World& w) { w.loadSceneAsync("Second"); }},
      {"ordinary", [](hv::World& w) { w.loadScene("Second"); }},
      {"now", [](hv::World& w) { w.loadSceneNow("Second"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous round ended in "Second", so every round returns to "First" before taking its
    // baseline.
    ASSERT_TRUE(world().loadSceneNow("First"));
    const long baseline = SceneObject::liveCount();
    auto held = world().loadSceneAsync("Big");
    held->allowSceneActivation = false;
    stepUntilBuilt(*held);
    ASSERT_EQ(held->progress(), 0.9f);
    // The built scene's 3000 objects are alive beside the current scene's, although "Big" is not
    // active. This is the memory a replacement has to give back.
    EXPECT_EQ(SceneObject::liveCount(), baseline + 3000);
    c.request(world());
    // Checked before any frame is stepped: the request itself ends the held load.
    EXPECT_TRUE(held->isDone());
    EXPECT_TRUE(held->superseded());
    // One condition serves all three kinds of request: "now" switches within the call, "ordinary"
    // at the end of a frame, and "async" once its build is finished.
    EXPECT_TRUE(w->stepUntil([&] {
      return world().currentSceneName() == "Second" && !world().asyncLoadInFlight() && !world().loaderBusy();
    }));
    // "First" (3 objects) gave way to "Second" (1); the built "Big" is gone.
    EXPECT_EQ(SceneObject::liveCount(), baseline - 2);
    held->allowSceneActivation = true;  // too late: it never activates
    w->stepFrames(3);
    EXPECT_EQ(world().currentSceneName(), "Second");
  }
}

// A load held back whose every handle is gone can never be allowed: freed.
TEST_F(Scenes, AHeldLoadThatNoOneHoldsIsReleased) {
  hv::LogCapture log;
  const long baseline = SceneObject::liveCount();
  // A weak pointer observes the operation without counting as a handle, so it does not keep the
  // load alive.
  std::weak_ptr<AsyncOperation> watch;
  {
    auto op = world().loadSceneAsync("Big");
    op->allowSceneActivation = false;
    watch = op;
    stepUntilBuilt(*op);
    EXPECT_EQ(SceneObject::liveCount(), baseline + 3000);
  }
  w->stepFrames(1);
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(world().asyncLoadInFlight(), nullptr);
  EXPECT_EQ(SceneObject::liveCount(), baseline);
  EXPECT_EQ(world().currentSceneName(), "First");
  ASSERT_EQ(log.warnings().size(), 1u);
  EXPECT_NE(log.warnings()[0].find("'Big'"), std::string::npos) << log.warnings()[0];
}

TEST_F(Scenes, AWorldDestroyedWhileAReplacedLoadBuildsWaitsForItsLoader) {
  holdBuilds();
  auto first = world().loadSceneAsync("Big");
  // Makes sure "Big" is really on the worker before it is replaced. Otherwise it might be dropped
  // before starting, and the count of started builds would depend on timing.
  ASSERT_TRUE(gate.waitUntilStarted(1));
  auto second = world().loadSceneAsync("Second");  // queued behind the worker
  EXPECT_TRUE(first->superseded());
  // Must come before the reset: destroying the world joins the worker, which cannot finish while
  // its build waits at a closed gate.
  gate.open();
  w.reset();  // joins the worker; the queued load never starts
  EXPECT_FALSE(second->isDone());
  EXPECT_EQ(gate.started(), 1);
}

TEST_F(Scenes, AWorldDestroyedDuringAnAsyncLoadWaitsForItsLoader) {
  auto op = world().loadSceneAsync("Big");
  w.reset();  // must neither crash nor leak the loader thread
  // The handle outlives the world and can still be read. No frame was stepped after the request,
  // so the load never completed.
  EXPECT_FALSE(op->isDone());
}

}  // namespace
