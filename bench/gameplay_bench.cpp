// The shipped "GamePlay" scene: one frame with a level active (all 25 loaded,
// physics and the tractor running), and its asynchronous load up to activation.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "app/app.h"
#include "engine/content/json_scene_source.h"
#include "engine/core/log.h"
#include "game/shell/shell.h"
#include "packages/splines/spline_path.h"
#include "packages/vehicle/car_controller.h"

#include "level_rig.h"

namespace {

using bench::kDt;
using bench::gameWorld;

// Level 0 with tractor 0, the farmer hidden and the tractor driving in a
// circle: the busiest the level gets without the player.
void BM_GamePlayFrame(benchmark::State& state) {
  auto world = gameWorld();
  if (!bench::startDrivingLevel(*world, static_cast<int>(state.range(0)))) {
    state.SkipWithError("GamePlay did not load");
    return;
  }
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

// A city level (17) with `range(0)` cars on the cross street's loop, evenly
// spaced, the tractor standing at the start: the town's traffic moving, its
// volumes looking ahead.
void BM_GamePlayTrafficFrame(benchmark::State& state) {
  auto world = gameWorld();
  harvona::General::CurrentLevel = 17;
  if (!world->loadSceneNow("GamePlay")) {
    state.SkipWithError("GamePlay did not load");
    return;
  }
  world->step(kDt);
  if (!bench::fillTraffic(*world, static_cast<int>(state.range(0)))) {
    state.SkipWithError("no traffic on the city level");
    return;
  }
  for (int i = 0; i < 60; ++i) world->step(kDt);
  for (auto _ : state) world->step(kDt);
  hv::SceneObject* traffic = world->findPath("Environments/City/TownTraffic/Traffic");
  int moving = 0;
  for (int i = 0; i < traffic->childCount(); ++i)
    moving += !traffic->child(i)->getComponent<hv::splines::SplineFollower>()->paused();
  state.counters["cars"] = traffic->childCount();
  state.counters["moving"] = moving;
}
// 3: the level as shipped; 10: the town's loop full.
BENCHMARK(BM_GamePlayTrafficFrame)->Arg(3)->Arg(10)->Unit(benchmark::kMicrosecond);

// Reading and building the scene only, as the loader thread does: 1 streamed
// (the shipped path), 0 from the parsed document (what a fault falls back to).
void BM_GamePlayBuild(benchmark::State& state) {
  auto world = gameWorld();
  auto* source = dynamic_cast<hv::JsonSceneSource*>(world->sceneSource());
  if (!source) return state.SkipWithError("no JSON scene source");
  source->setStreamed(state.range(0) != 0);
  for (auto _ : state) {
    std::string error;
    auto scene = source->build("GamePlay", {}, error);
    if (!scene) return state.SkipWithError(error.c_str());
    state.PauseTiming();
    state.counters["objects"] = static_cast<double>(scene->objectCount());
    scene.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GamePlayBuild)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Beside the time: how much of it the world's set-up, the build on the loader
// and the activation on the main loop took (ms per load; the build ends when the
// main loop first sees it done).
void BM_GamePlayAsyncLoadToActivation(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double setUp = 0, build = 0, activation = 0;
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  for (auto _ : state) {
    const auto start = Clock::now();
    auto world = gameWorld();
    world->loadSceneNow("Splash");
    auto op = world->loadSceneAsync("GamePlay");
    const auto requested = Clock::now();
    auto built = requested;
    while (world->currentSceneName() != "GamePlay" && !op->failed()) {
      if (op->progress() < 0.9f) built = Clock::now();
      world->step(kDt);
      std::this_thread::yield();
    }
    const auto active = Clock::now();
    if (op->failed()) state.SkipWithError("GamePlay did not load");
    state.PauseTiming();
    setUp += ms(requested - start);
    build += ms(built - requested);
    activation += ms(active - built);
    world.reset();
    state.ResumeTiming();
  }
  for (auto [name, total] : {std::pair{"setUpMs", setUp}, {"buildMs", build}, {"activationMs", activation}})
    state.counters[name] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GamePlayAsyncLoadToActivation)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
