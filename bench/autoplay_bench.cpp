// The built-in driver's whole run: all 25 levels played with one tractor, on one
// core, without a window. "x real time" is game seconds per real second (the goal
// is at least 50).
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/app.h"
#include "app/autoplay/autoplay.h"
#include "engine/core/log.h"

namespace {

void BM_AutoplayAllLevels(benchmark::State& state) {
  hv::Log::instance().setEcho(false);
  const int tractor = static_cast<int>(state.range(0));
  auto world = harvona::makeGameWorld(harvona::defaultContentDir(), hv::makeMemoryPreferences());
  double game = 0.0, real = 0.0;
  int won = 0, played = 0;
  for (auto _ : state) {
    for (int level = 0; level < harvona::autoplay::kLevelCount; ++level) {
      const auto r = harvona::autoplay::playLevel(*world, level, tractor, 600.0);
      game += r.gameSeconds;
      real += r.realSeconds;
      won += r.won ? 1 : 0;
      ++played;
    }
  }
  state.counters["x real time"] = real > 0.0 ? game / real : 0.0;
  state.counters["game s"] = game / static_cast<double>(state.iterations());
  state.counters["won"] = static_cast<double>(won) / static_cast<double>(state.iterations());
  if (won != played) state.SkipWithError("a level was lost");
}
BENCHMARK(BM_AutoplayAllLevels)->Arg(0)->Arg(3)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
