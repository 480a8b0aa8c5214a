// A frame of the main menu with its settings panel open on the SQLite store: the
// two volume levels are applied and written every frame, so an unchanged write
// must stay a lookup.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "app/app.h"
#include "engine/content/json_scene_source.h"
#include "engine/core/log.h"
#include "engine/prefs/preferences.h"

namespace {

namespace fs = std::filesystem;

// The main menu panel's template under a bare menu canvas.
const char* kMenu = R"({"objects": [
  {"name": "ClickSound", "components": [{"type": "AudioSource", "clip": "click"}]},
  {"name": "AudioSource", "components": [{"type": "AudioSource", "clip": "music", "loop": true}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "UiRect"}], "children": [
    {"name": "MainMenuPanel", "template": "MainMenuPanel"},
    {"name": "GaragePanel", "active": false}]}
]})";

void BM_MainMenuFrameOnDisk(benchmark::State& state) {
  hv::Log::instance().setEcho(false);
  char pattern[] = "/tmp/hv-menu-bench-XXXXXX";
  if (!mkdtemp(pattern)) return state.SkipWithError("no temporary folder");
  const fs::path dir = pattern;
  {
    auto world = harvona::makeGameWorld(harvona::defaultContentDir(), hv::openSqlitePreferences(dir / "prefs.db"));
    auto* source = dynamic_cast<hv::JsonSceneSource*>(world->sceneSource());
    std::string error;
    auto scene = source ? source->buildFromText("Menu", kMenu, "bench", {}, error) : nullptr;
    if (!scene || !fs::exists(dir / "prefs.db")) {
      state.SkipWithError(("menu not built: " + error).c_str());
    } else {
      world->activateScene(std::move(scene));
      if (hv::SceneObject* settings = world->findPath("Canvas/MainMenuPanel/SettingsPanel")) settings->setActive(true);
      for (int i = 0; i < 10; ++i) world->step(1.0f / 60.0f);
      for (auto _ : state) world->step(1.0f / 60.0f);
      // The menu really ran: it seeded the store and mirrored the full bar into it.
      state.counters["Volume"] = world->prefs().getFloat("Volume");
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_MainMenuFrameOnDisk)->Unit(benchmark::kMicrosecond);

}  // namespace
