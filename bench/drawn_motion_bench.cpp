// A frame of level 0 at 60 Hz with its tractor driving round, and how evenly the
// tractor moves on the screen: the spread of its per-frame travel, drawn (between
// physics steps) against stepped (its transform). Counters for each: mean travel
// per frame (m), its coefficient of variation, and its judder (the mean change of
// the travel between neighbouring frames, per mean travel).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "level_rig.h"
#include "engine/core/world.h"
#include "engine/physics/physics_system.h"
#include "engine/render/mesh_renderer.h"

namespace {

struct Spread {
  double mean = 0.0, cv = 0.0;
  double judder = 0.0;  // mean change of the travel from one frame to the next, per mean travel
};

Spread spreadOf(const std::vector<double>& v) {
  Spread s;
  if (v.empty()) return s;
  for (double x : v) s.mean += x;
  s.mean /= static_cast<double>(v.size());
  double var = 0.0;
  for (double x : v) var += (x - s.mean) * (x - s.mean);
  var /= static_cast<double>(v.size());
  s.cv = s.mean > 0.0 ? std::sqrt(var) / s.mean : 0.0;
  double change = 0.0;
  for (size_t i = 1; i < v.size(); ++i) change += std::abs(v[i] - v[i - 1]);
  if (v.size() > 1 && s.mean > 0.0) s.judder = change / static_cast<double>(v.size() - 1) / s.mean;
  return s;
}

void BM_DrawnMotionAtSixtyHz(benchmark::State& state) {
  auto world = bench::gameWorld();
  if (!bench::startDrivingLevel(*world, 0)) return state.SkipWithError("GamePlay did not load");
  hv::SceneObject* tractor = world->findPath("Tractors/Tractor0");
  if (!tractor) return state.SkipWithError("no tractor");
  auto& physics = hv::PhysicsSystem::of(*world);
  auto drawnAt = [&] { return glm::vec3(physics.drawnMatrix(tractor->transform())[3]); };
  glm::vec3 lastDrawn = drawnAt(), lastStepped = tractor->transform().position();
  std::vector<double> drawn, stepped;
  for (auto _ : state) {
    world->step(bench::kDt);
    const glm::vec3 d = drawnAt(), s = tractor->transform().position();
    drawn.push_back(glm::length(d - lastDrawn));
    stepped.push_back(glm::length(s - lastStepped));
    lastDrawn = d;
    lastStepped = s;
  }
  const Spread d = spreadOf(drawn), s = spreadOf(stepped);
  state.counters["drawn_m"] = d.mean;
  state.counters["drawn_cv"] = d.cv;
  state.counters["drawn_judder"] = d.judder;
  state.counters["stepped_m"] = s.mean;
  state.counters["stepped_cv"] = s.cv;
  state.counters["stepped_judder"] = s.judder;
}
BENCHMARK(BM_DrawnMotionAtSixtyHz)->Iterations(300)->Unit(benchmark::kMicrosecond);

// What drawing between steps adds to a frame of the scene pass: the world matrix
// of every active renderer of level 0, drawn (arg 1) or stepped (arg 0), in a
// frame with the tractor and its crates moving.
void BM_LevelRendererMatrices(benchmark::State& state) {
  auto world = bench::gameWorld();
  if (!bench::startDrivingLevel(*world, 0)) return state.SkipWithError("GamePlay did not load");
  const bool drawn = state.range(0) != 0;
  auto& physics = hv::PhysicsSystem::of(*world);
  const auto renderers = world->findAll<hv::MeshRenderer>();
  float sink = 0.0f;
  for (auto _ : state) {
    state.PauseTiming();
    world->step(bench::kDt);
    state.ResumeTiming();
    for (hv::MeshRenderer* r : renderers)
      sink += (drawn ? physics.drawnMatrix(r->transform()) : r->transform().localToWorld())[3].x;
  }
  benchmark::DoNotOptimize(sink);
  state.counters["renderers"] = static_cast<double>(renderers.size());
}
BENCHMARK(BM_LevelRendererMatrices)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
