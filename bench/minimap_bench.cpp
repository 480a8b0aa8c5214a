// The radar's cost: a level frame of the shipped "GamePlay" scene with the
// tractor driving and 50 more marked objects around it (near, on the rim and out
// of reach); the same on a city level with the town's loop full of cars; and the
// markers' own work in a scene that holds nothing else.
#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/ui/ui_rect.h"
#include "game/level/minimap/minimap.h"
#include "level_rig.h"

namespace {

using bench::kDt;

void countMarkers(hv::World& world, benchmark::State& state) {
  int markers = 0, shown = 0;
  for (auto* m : world.findAll<harvona::MapMarker>()) {
    ++markers;
    shown += m->isVisible();
  }
  state.counters["markers"] = markers;
  state.counters["shown"] = shown;
}

// Level 0 (or 4) with the tractor driving, plus `range(1)` marked objects.
void BM_GamePlayFrameWithRadar(benchmark::State& state) {
  auto world = bench::gameWorld();
  const int level = static_cast<int>(state.range(0));
  if (!bench::startDrivingLevel(*world, level)) {
    state.SkipWithError("GamePlay did not load");
    return;
  }
  bench::addMarkers(*world, world->findPath("Levels/Level" + std::to_string(level)), static_cast<int>(state.range(1)));
  world->step(kDt);
  countMarkers(*world, state);
  for (auto _ : state) world->step(kDt);
}
BENCHMARK(BM_GamePlayFrameWithRadar)->Args({0, 0})->Args({0, 50})->Args({4, 50})->Unit(benchmark::kMicrosecond);

// The busiest level HUD: city level 17 with the tractor driving, the radar
// with 50 markers in all and 10 cars on the town's loop.
void BM_CityFrameWithRadarAndTraffic(benchmark::State& state) {
  constexpr int kMarkers = 50, kCars = 10;
  auto world = bench::gameWorld();
  if (!bench::startDrivingLevel(*world, 17) || !bench::fillTraffic(*world, kCars)) {
    state.SkipWithError("no city level with traffic");
    return;
  }
  world->step(kDt);
  const int shipped = static_cast<int>(world->findAll<harvona::MapMarker>().size());
  bench::addMarkers(*world, world->findPath("Levels/Level17"), kMarkers > shipped ? kMarkers - shipped : 0);
  for (int i = 0; i < 60; ++i) world->step(kDt);
  countMarkers(*world, state);
  for (auto _ : state) world->step(kDt);
}
BENCHMARK(BM_CityFrameWithRadarAndTraffic)->Unit(benchmark::kMicrosecond);

// Only the radar and `range(0)` markers, the map turning with the tractor:
// what the markers themselves cost a frame.
void BM_RadarMarkersOnly(benchmark::State& state) {
  hv::Log::instance().setEcho(false);
  hv::World world;
  world.prefs().setInt("SelectedVehicle", 0);
  hv::SceneObject& canvas = world.createObject("Canvas");
  canvas.addComponent<hv::Canvas>();
  canvas.addComponent<hv::UiRect>();
  hv::SceneObject& tractor = world.createObject("Tractor");
  // Built inactive so that the controller finds its parts when it starts.
  auto root = std::make_unique<hv::SceneObject>("Radar");
  root->addComponent<hv::UiRect>().sizeDelta = glm::vec2(220.0f);
  auto& controller = root->addComponent<harvona::MapCanvasController>();
  controller.vehicles = {&tractor};
  controller.hideOutOfRadius = false;
  controller.radarDistance = 15.0f;
  controller.maxRadarDistance = 130.0f;
  controller.rotateMap = true;
  auto inner = std::make_unique<hv::SceneObject>("InnerMap");
  inner->addComponent<hv::UiRect>().sizeDelta = glm::vec2(200.0f);
  inner->addComponent<harvona::InnerMap>();
  auto group = std::make_unique<hv::SceneObject>("Markers");
  group->addComponent<hv::UiRect>();
  group->addComponent<harvona::MarkerGroup>();
  inner->addChild(std::move(group));
  root->addChild(std::move(inner));
  auto arrow = std::make_unique<hv::SceneObject>("Arrow");
  arrow->addComponent<hv::UiRect>();
  arrow->addComponent<harvona::MapArrow>();
  root->addChild(std::move(arrow));
  world.adopt(std::move(root), &canvas);
  bench::addMarkers(world, nullptr, static_cast<int>(state.range(0)));
  world.step(kDt);
  float yaw = 0.0f;
  for (auto _ : state) {
    yaw += 1.0f;
    tractor.transform().setEulerAngles({0.0f, yaw, 0.0f});
    world.step(kDt);
  }
}
BENCHMARK(BM_RadarMarkersOnly)->Arg(0)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
