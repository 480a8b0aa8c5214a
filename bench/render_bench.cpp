// Rendering: one whole frame (scene and an empty UI) at 1280x720 into the
// offscreen frame, waited for until drawn. Without a display SDL's offscreen
// driver is used (Mesa llvmpipe on the test machines: the CPU draws).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/app.h"
#include "engine/core/log.h"
#include "engine/prefs/preferences.h"
#include "game/shell/shell.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "support/scene_pieces.h"

namespace {

using testing_support::mesh;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// The camera, and the default look with shadows out to `shadowDistance` (0: none).
void place(hv::World& world, glm::vec3 eye, glm::vec3 target, float shadowDistance) {
  auto& camera = world.createObject("Camera");
  camera.transform().setPosition(eye);
  camera.transform().lookAt(target);
  camera.addComponent<hv::Camera>();
  world.createObject("Look").addComponent<hv::RenderSettings>().shadowDistance = shadowDistance;
}

// 25 fields of 10 x 10 patches, 2 m each, with four grown sprouts per patch, as
// the field templates build them, all worked (shown) and all in view.
void buildFields(hv::World& world, float shadowDistance) {
  constexpr int kFields = 5, kSide = 10;
  constexpr float kSpacing = 2.0f, kFieldGap = 25.0f;
  mesh(world, hv::PrimitiveMesh::Plane, {0, 0, 0}, {400, 1, 400}, {0.42f, 0.62f, 0.3f, 1});
  for (int fx = 0; fx < kFields; ++fx)
    for (int fz = 0; fz < kFields; ++fz) {
      auto& field = world.createObject("Field");
      field.transform().setPosition({(fx - 2) * kFieldGap, 0, (fz - 2) * kFieldGap});
      for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) {
          glm::vec3 at{(c - 4.5f) * kSpacing, 0.02f, (r - 4.5f) * kSpacing};
          auto& patch =
              mesh(world, hv::PrimitiveMesh::Plane, at, {kSpacing, 1, kSpacing}, {0.25f, 0.38f, 0.14f, 1}, &field);
          for (glm::vec2 spot : {glm::vec2(-0.25f, -0.25f), glm::vec2(0.25f, -0.25f), glm::vec2(-0.25f, 0.25f),
                                 glm::vec2(0.25f, 0.25f)})
            mesh(world, hv::PrimitiveMesh::Cone, {spot.x, 0, spot.y}, {0.15f / kSpacing, 0.6f, 0.15f / kSpacing},
                 {0.3f, 0.62f, 0.18f, 1}, &patch.object());
        }
    }
  place(world, {0, 55, -95}, {0, 0, 5}, shadowDistance);
}

// A farmyard's worth of mixed primitives: every kind, scattered, some textured
// and one in ten see-through.
void buildMixed(hv::World& world, int count, float shadowDistance) {
  world.resources.setRoot(std::string(HARVONA_SOURCE_DIR) + "/content/resources");
  const char* textures[] = {"", "textures/planks", "", "textures/bricks", "", "textures/roof_tiles"};
  mesh(world, hv::PrimitiveMesh::Plane, {0, 0, 0}, {200, 1, 200}, {0.42f, 0.62f, 0.3f, 1});
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < count; ++i) {
    auto kind = static_cast<hv::PrimitiveMesh>(i % 5);
    glm::vec3 scale{0.5f + 3.0f * next(), 0.5f + 3.0f * next(), 0.5f + 3.0f * next()};
    glm::vec3 at{(next() - 0.5f) * 60.0f, scale.y * 0.5f, next() * 60.0f};
    glm::vec4 color{0.3f + 0.7f * next(), 0.3f + 0.7f * next(), 0.3f + 0.7f * next(), i % 10 == 9 ? 0.5f : 1.0f};
    auto& r = mesh(world, kind, at, scale, color);
    r.transform().setLocalEulerAngles({0, 360.0f * next(), 0});
    r.material.texture = textures[i % 6];
  }
  place(world, {0, 12, -25}, {0, 0, 20}, shadowDistance);
}

// Draws `world` as `build` leaves it; `build` may replace it.
template <class Build>
void frameTime(benchmark::State& state, Build build) {
  hv::Log::instance().setEcho(false);
  // Keeps a display's driver when there is one.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  hv::GlRenderer renderer;
  std::string error = renderer.open(kWidth, kHeight);
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto world = std::make_unique<hv::World>();
  build(world);
  if (!world) {
    state.SkipWithError("no scene");
    return;
  }
  renderer.renderFrame(*world);  // textures and buffers in place
  renderer.finish();
  for (auto _ : state) {
    renderer.renderFrame(*world);
    renderer.finish();
  }
  auto stats = renderer.sceneStats();
  state.counters["drawn"] = stats.drawn;
  state.counters["culled"] = stats.culled;
  state.counters["drawCalls"] = stats.drawCalls;
  state.counters["casters"] = stats.shadowCasters;
}

// The argument is the shadow distance in metres (0: no shadows).
void BM_RenderFields(benchmark::State& state) {
  frameTime(state, [&](auto& w) { buildFields(*w, static_cast<float>(state.range(0))); });
}
BENCHMARK(BM_RenderFields)->Arg(0)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_RenderMixedPrimitives(benchmark::State& state) {
  frameTime(state, [&](auto& w) { buildMixed(*w, 300, static_cast<float>(state.range(0))); });
}
BENCHMARK(BM_RenderMixedPrimitives)->Arg(0)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The empty frame: sky and clear, the floor under every frame's cost.
void BM_RenderEmpty(benchmark::State& state) {
  frameTime(state, [](auto& w) { place(*w, {0, 2, -5}, {0, 2, 0}, 0.0f); });
}
BENCHMARK(BM_RenderEmpty)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// The shipped level scene with level 0 active, as its own camera sees it at the start.
void BM_RenderGamePlay(benchmark::State& state) {
  frameTime(state, [](auto& w) {
    w = harvona::makeGameWorld(harvona::defaultContentDir(), hv::makeMemoryPreferences());
    harvona::General::CurrentLevel = 0;
    if (!w->loadSceneNow("GamePlay")) w.reset();
    else
      for (int i = 0; i < 30; ++i) w->step(1.0f / 60.0f);
  });
}
BENCHMARK(BM_RenderGamePlay)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The same under the player's graphics settings: the resolution scale in percent
// and the shadows (1 on, 0 off).
void BM_RenderGamePlaySettings(benchmark::State& state) {
  frameTime(state, [&](auto& w) {
    w = harvona::makeGameWorld(harvona::defaultContentDir(), hv::makeMemoryPreferences());
    harvona::General::CurrentLevel = 0;
    if (!w->loadSceneNow("GamePlay")) {
      w.reset();
      return;
    }
    for (int i = 0; i < 30; ++i) w->step(1.0f / 60.0f);
    w->graphics.sceneScale = static_cast<float>(state.range(0)) / 100.0f;
    w->graphics.shadows = state.range(1) != 0;
  });
}
BENCHMARK(BM_RenderGamePlaySettings)
    ->ArgsProduct({{100, 75, 50}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

}  // namespace
