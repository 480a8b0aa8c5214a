// The radar's cost: a level frame of the shipped "GamePlay" scene with the
// tractor driving and 50 more marked objects around it (near, on the rim and out
// of reach), and the markers' own work in a scene that holds nothing else.
#include <benchmark/benchmark.h>

#include <cmath>

#include "app/app.h"
#include "engine/core/log.h"
#include "engine/physics/body.h"
#include "engine/prefs/preferences.h"
#include "engine/ui/ui_rect.h"
#include "game/level/minimap/minimap.h"
#include "game/shell/shell.h"
#include "packages/vehicle/car_controller.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

// `count` marked objects on a spiral out to 160 m: a third inside the radar
// distance, most on the rim, some beyond its reach.
void addMarkers(hv::World& world, hv::SceneObject* parent, int count) {
  for (int i = 0; i < count; ++i) {
    hv::SceneObject& o = world.createObject("Marked" + std::to_string(i), parent);
    const float angle = 2.4f * static_cast<float>(i), distance = 3.2f * static_cast<float>(i + 1);
    o.transform().setPosition({distance * std::sin(angle), 0.0f, distance * std::cos(angle)});
    auto& m = o.addComponent<harvona::MapMarker>();
    m.markerSprite = "sprites/radar_traffic";
    m.markerSize = 22.0f;
  }
}

// Level 0 (or 4) with tractor 0 driving in a circle, as BM_GamePlayFrame, plus
// `range(1)` marked objects in the level.
void BM_GamePlayFrameWithRadar(benchmark::State& state) {
  hv::Log::instance().setEcho(false);
  auto world = harvona::makeGameWorld(harvona::defaultContentDir(), hv::makeMemoryPreferences());
  const int level = static_cast<int>(state.range(0));
  harvona::General::CurrentLevel = level;
  if (!world->loadSceneNow("GamePlay")) {
    state.SkipWithError("GamePlay did not load");
    return;
  }
  for (int i = 0; i < 10; ++i) world->step(kDt);
  addMarkers(*world, world->findPath("Levels/Level" + std::to_string(level)), static_cast<int>(state.range(1)));
  hv::SceneObject* tractor = world->findPath("Tractors/Tractor0");
  if (!tractor) {
    state.SkipWithError("no tractor");
    return;
  }
  if (auto* farmer = world->findPath("Farmer")) farmer->setActive(false);
  if (auto* car = tractor->getComponent<hv::vehicle::CarController>()) {
    car->throttle = 0.6f;
    car->steer = 0.4f;
  }
  for (int i = 0; i < 300; ++i) world->step(kDt);  // past the tractor's freeze at 4 s
  if (auto* body = tractor->getComponent<hv::Body>()) body->setKinematic(false);
  for (int i = 0; i < 120; ++i) world->step(kDt);
  int markers = 0, shown = 0;
  for (auto* m : world->findAll<harvona::MapMarker>()) {
    ++markers;
    shown += m->isVisible();
  }
  state.counters["markers"] = markers;
  state.counters["shown"] = shown;
  for (auto _ : state) world->step(kDt);
}
BENCHMARK(BM_GamePlayFrameWithRadar)->Args({0, 0})->Args({0, 50})->Args({4, 50})->Unit(benchmark::kMicrosecond);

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
  addMarkers(world, nullptr, static_cast<int>(state.range(0)));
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
