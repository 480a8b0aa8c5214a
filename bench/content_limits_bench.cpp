// A flood of template copies, as a hostile scene file would hold: counted and
// refused before anything is built (docs/content-format.md, Limits). Built, the
// same file took about 4.4 GB; "peak RSS MB" shows what the refusal leaves.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "engine/content/json_scene_source.h"
#include "level_rig.h"

namespace {

std::string copies(int n, const char* templ) {
  std::string s = R"({"objects": [)";
  for (int i = 0; i < n; ++i)
    s += (i ? "," : "") + std::string(R"({"name":"C)") + std::to_string(i) + R"(","template":")" + templ + "\"}";
  return s + "]}";
}

// 57,000 copies of the 54-object main menu panel: 2.6 MB of text, 3 million objects.
void BM_RefuseTemplateCopyFlood(benchmark::State& state) {
  auto world = bench::gameWorld();
  auto& source = dynamic_cast<hv::JsonSceneSource&>(*world->sceneSource());
  const std::string text = copies(57000, "MainMenuPanel");
  std::string error;
  for (auto _ : state) {
    error.clear();
    if (source.buildFromText("Flood", text, "Flood.json", {}, error)) state.SkipWithError("the flood was built");
  }
  if (error.find("more than 100000 objects") == std::string::npos) state.SkipWithError(error.c_str());
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  state.counters["text MB"] = static_cast<double>(text.size()) / (1 << 20);
  state.counters["peak RSS MB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_RefuseTemplateCopyFlood)->Unit(benchmark::kMillisecond);

}  // namespace
