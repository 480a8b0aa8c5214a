// Restart pressed twelve times, twenty frames apart, while the level reloads, then
// the main menu, then the level again: the game's own scenes and buttons. The
// resident memory after each round is the figure to watch; it must stay flat
// however many rounds run (before replaced loads were freed, it rose by about
// 10 MB per restart).
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "game/level/ui_script.h"
#include "game/shell/shell.h"
#include "level_rig.h"

namespace {

using bench::kDt;

double residentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kb = 0;
      status >> kb;
      return kb / 1024.0;
    }
    status.ignore(1 << 20, '\n');
  }
  return 0;
}

// Frames until `done`, with time for the loader thread; false after a minute.
bool stepUntil(hv::World& world, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    world.step(kDt);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return true;
}

void BM_RestartStormThenMenu(benchmark::State& state) {
  auto world = bench::gameWorld();
  harvona::General::CurrentLevel = 0;
  if (!world->loadSceneNow("GamePlay")) return state.SkipWithError("GamePlay does not load");
  world->step(kDt);
  double firstRound = 0;
  int rounds = 0;
  for (auto _ : state) {
    harvona::UIScript* level = harvona::UIScript::instance();
    if (!level) return state.SkipWithError("no level controller");
    for (int i = 0; i < 12; ++i) {
      if (harvona::UIScript* now = harvona::UIScript::instance()) {
        now->Btn_Paused();
        now->Btn_Restart();
      }
      for (int f = 0; f < 20; ++f) world->step(kDt);
    }
    if (!stepUntil(*world, [&] { return harvona::UIScript::instance() != level && !world->asyncLoadInFlight(); }))
      return state.SkipWithError("the restarted level never came");
    if (harvona::UIScript* now = harvona::UIScript::instance()) now->Btn_MainMenu();
    if (!stepUntil(*world, [&] { return world->currentSceneName() == "Menu" && !world->loaderBusy(); }))
      return state.SkipWithError("the menu never came");
    world->loadScene("GamePlay");
    world->step(kDt);
    if (++rounds == 1) firstRound = residentMegabytes();
  }
  const double last = residentMegabytes();
  state.counters["rss_MB"] = last;
  state.counters["rss_growth_MB"] = last - firstRound;  // after the first round
  state.counters["live_objects"] = static_cast<double>(hv::SceneObject::liveCount());
}
BENCHMARK(BM_RestartStormThenMenu)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
