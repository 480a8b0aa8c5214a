// Whole frames as the window shows them, at 1280x720: the game's step and the
// drawing of the scene and the interface, waited for until drawn, on
// whatever GL the machine has (Mesa's llvmpipe without a GPU). The peak memory
// counter is the process's high-water mark after the frames.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include "app/app.h"
#include "engine/core/log.h"
#include "engine/prefs/preferences.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/render_settings.h"
#include "game/shell/shell.h"
#include "packages/vehicle/driving_camera.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

double peakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void drawFrames(benchmark::State& state, hv::World& world) {
  if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  hv::GlRenderer renderer;
  std::string error = renderer.open(1280, 720);
  if (!error.empty()) return state.SkipWithError(("no GL: " + error).c_str());
  world.services.setScreenSize(1280, 720);
  for (auto _ : state) {
    world.step(kDt);
    renderer.renderFrame(world);
    renderer.finish();  // as a window's swap would: frames must not pile up in the driver
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peakMB"] = peakMegabytes();
}

std::unique_ptr<hv::World> gameWorld() {
  hv::Log::instance().setEcho(false);
  return harvona::makeGameWorld(harvona::defaultContentDir(), hv::makeMemoryPreferences());
}

// The main menu as a player first meets it (consent given).
void BM_DrawnMenuFrame(benchmark::State& state) {
  auto world = gameWorld();
  world->prefs().setInt("FirstTime", 1);
  if (!world->loadSceneNow("Menu")) return state.SkipWithError("Menu did not load");
  for (int i = 0; i < 30; ++i) world->step(kDt);
  drawFrames(state, *world);
}
BENCHMARK(BM_DrawnMenuFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// A level seen from the driving camera with the tractor driving.
void BM_DrawnLevelFrame(benchmark::State& state) {
  auto world = gameWorld();
  harvona::General::CurrentLevel = static_cast<int>(state.range(0));
  if (!world->loadSceneNow("GamePlay")) return state.SkipWithError("GamePlay did not load");
  for (int i = 0; i < 10; ++i) world->step(kDt);
  auto show = [&](const char* path, bool on) {
    if (hv::SceneObject* o = world->findPath(path)) o->setActive(on);
  };
  show("Farmer", false);
  show("FarmerCamera", false);
  show("DriveCamera", true);
  show("DriveCanvas", true);
  // Second argument 0: the sun's shadows off, to see what they cost.
  if (state.range(1) == 0) world->createObject("NoShadows").addComponent<hv::RenderSettings>().shadowDistance = 0.0f;
  for (int i = 0; i < 300; ++i) world->step(kDt);
  drawFrames(state, *world);
}
BENCHMARK(BM_DrawnLevelFrame)
    ->Args({0, 1})
    ->Args({4, 1})
    ->Args({17, 1})
    ->Args({0, 0})
    ->Args({17, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The first level from each driving view (0 chase, 1 cab, 2 high): the high view
// sees the most of the farm at once.
void BM_DrawnLevelFrameByView(benchmark::State& state) {
  auto world = gameWorld();
  harvona::General::CurrentLevel = 0;
  if (!world->loadSceneNow("GamePlay")) return state.SkipWithError("GamePlay did not load");
  for (int i = 0; i < 10; ++i) world->step(kDt);
  for (const char* path : {"Farmer", "FarmerCamera"})
    if (hv::SceneObject* o = world->findPath(path)) o->setActive(false);
  for (const char* path : {"DriveCamera", "DriveCanvas"})
    if (hv::SceneObject* o = world->findPath(path)) o->setActive(true);
  hv::SceneObject* camera = world->findPath("DriveCamera");
  if (!camera) return state.SkipWithError("no driving camera");
  camera->getComponent<hv::vehicle::DrivingCamera>()->setView(static_cast<int>(state.range(0)));
  for (int i = 0; i < 300; ++i) world->step(kDt);
  drawFrames(state, *world);
}
BENCHMARK(BM_DrawnLevelFrameByView)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
