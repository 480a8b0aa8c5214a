// The shipped "GamePlay" scene: one frame with a level active (all 25 loaded,
// physics and the tractor running), and its asynchronous load up to activation.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "app/app.h"
#include "engine/core/log.h"
#include "engine/physics/body.h"
#include "engine/prefs/preferences.h"
#include "game/shell/shell.h"
#include "packages/splines/spline_path.h"
#include "packages/vehicle/car_controller.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

std::unique_ptr<hv::World> gameWorld() {
  hv::Log::instance().setEcho(false);
  return harvona::makeGameWorld(harvona::defaultContentDir(), hv::makeMemoryPreferences());
}

// Level 0 with tractor 0, the farmer seated and the tractor driving in a
// circle: the busiest the level gets without the player.
void BM_GamePlayFrame(benchmark::State& state) {
  auto world = gameWorld();
  harvona::General::CurrentLevel = static_cast<int>(state.range(0));
  if (!world->loadSceneNow("GamePlay")) {
    state.SkipWithError("GamePlay did not load");
    return;
  }
  for (int i = 0; i < 10; ++i) world->step(kDt);
  if (hv::SceneObject* t = world->findPath("Tractors/Tractor0")) {
    if (auto* entry = world->findPath("Farmer")) entry->setActive(false);
    if (auto* car = t->getComponent<hv::vehicle::CarController>()) {
      car->throttle = 0.6f;
      car->steer = 0.4f;
    }
  }
  for (int i = 0; i < 300; ++i) world->step(kDt);  // past the tractor's freeze at 4 s
  if (hv::SceneObject* t = world->findPath("Tractors/Tractor0"))
    if (auto* body = t->getComponent<hv::Body>()) body->setKinematic(false);
  for (int i = 0; i < 120; ++i) world->step(kDt);
  // The speed as timing starts, to show the tractor is really driving.
  if (hv::SceneObject* t = world->findPath("Tractors/Tractor0"))
    if (auto* car = t->getComponent<hv::vehicle::CarController>()) state.counters["km/h"] = car->speedKmh();
  for (auto _ : state) world->step(kDt);
  int objects = 0;
  world->forEachObject([&](hv::SceneObject&) { ++objects; }, true);
  state.counters["objects"] = objects;
}
// Level 0 works a field of 100 patches, 4 hauls a trolley with crates, 17 is a city field.
BENCHMARK(BM_GamePlayFrame)->Arg(0)->Arg(4)->Arg(17)->Unit(benchmark::kMicrosecond);

// A city level (17) with ten cars on the cross street's loop, evenly spaced, the
// tractor standing at the start: the town's traffic moving, its volumes looking ahead.
void BM_GamePlayTrafficFrame(benchmark::State& state) {
  auto world = gameWorld();
  harvona::General::CurrentLevel = 17;
  if (!world->loadSceneNow("GamePlay")) {
    state.SkipWithError("GamePlay did not load");
    return;
  }
  world->step(kDt);
  hv::SceneObject* traffic = world->findPath("Environments/City/TownTraffic/Traffic");
  hv::SceneObject* first = traffic ? world->findPath("Environments/City/TownTraffic/Traffic/Car0") : nullptr;
  auto* follower = first ? first->getComponent<hv::splines::SplineFollower>() : nullptr;
  if (!follower || !follower->path) {
    state.SkipWithError("no traffic on the city level");
    return;
  }
  const int cars = static_cast<int>(state.range(0));
  while (traffic->childCount() < cars) world->instantiate(*first, traffic);
  const float length = follower->path->spline().length();
  for (int i = 0; i < traffic->childCount(); ++i)
    traffic->child(i)->getComponent<hv::splines::SplineFollower>()->distance = length * i / traffic->childCount();
  for (int i = 0; i < 60; ++i) world->step(kDt);
  for (auto _ : state) world->step(kDt);
  int moving = 0;
  for (int i = 0; i < traffic->childCount(); ++i)
    moving += !traffic->child(i)->getComponent<hv::splines::SplineFollower>()->paused();
  state.counters["cars"] = traffic->childCount();
  state.counters["moving"] = moving;
}
// 3: the level as shipped; 10: the town's loop full.
BENCHMARK(BM_GamePlayTrafficFrame)->Arg(3)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_GamePlayAsyncLoadToActivation(benchmark::State& state) {
  for (auto _ : state) {
    auto world = gameWorld();
    world->loadSceneNow("Splash");
    auto op = world->loadSceneAsync("GamePlay");
    while (world->currentSceneName() != "GamePlay" && !op->failed()) {
      world->step(kDt);
      std::this_thread::yield();
    }
    if (op->failed()) state.SkipWithError("GamePlay did not load");
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GamePlayAsyncLoadToActivation)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
