// The engine core under a scene of 10,000 objects: one frame, and loading the
// scene from JSON at once and on the loader thread.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "engine/content/json_scene_source.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRows = 100;
// 100 rows of 1 + 99 objects make 100 * 100 = 10,000.
constexpr int kCellsPerRow = 99;  // with the rows: 10,000 objects
// Objects are numbered from 0 with each row before its cells, and those with n % 10 == 1 are
// picked. Row r is number 100r, so rows are never picked, and each gives ten cells: 100r + 1, 100r
// + 11, up to 100r + 91.
constexpr int kSpinnerEvery = 10;  // 1,000 of them update every frame
constexpr float kDt = 1.0f / 60.0f;

// A trivial amount of per-frame work.
class Spinner : public hv::Component {
  HV_TYPE(Spinner, hv::Component)
public:
  float speed = 90.0f;
  // Not among the type's fields below; it is read after the run to prove that onUpdate() ran.
  float angle = 0.0f;
  hv::Ref<hv::SceneObject> row;
  void onUpdate() override { angle += speed * world().time.deltaTime; }
};

// Built once, on the first call. The type and field names must match the ones sceneJson() writes.
const hv::TypeInfo& Spinner::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<Spinner>("Spinner")
                                       .field("speed", &Spinner::speed)
                                       .field("row", &Spinner::row)
                                       .build();
  return info;
}

// Writes the same tree that the step and move benchmarks build in code: rows along x, each with
// its cells as children along z. Each spinner names its own row, so a load has 1,000 object
// references to deal with as well.
std::string sceneJson() {
  std::string s = R"({"objects": [)";
  int n = 0;
  for (int r = 0; r < kRows; ++r) {
    const std::string row = "Row" + std::to_string(r);
    if (r) s += ",";
    s += R"({"name": ")" + row + R"(", "position": [)" + std::to_string(r) + R"(, 0, 0], "children": [)";
    ++n;
    // n goes up with c, so it stays the object's number across rows; the picking test depends on
    // it.
    for (int c = 0; c < kCellsPerRow; ++c, ++n) {
      if (c) s += ",";
      s += R"({"name": "Cell)" + std::to_string(c) + R"(", "tag": "Cell", "position": [0, 0, )" + std::to_string(c) +
           "]";
      if (n % kSpinnerEvery == 1)
        s += R"(, "components": [{"type": "Spinner", "speed": 45.5, "row": ")" + row + R"("}])";
      s += "}";
    }
    s += "]}";
  }
  return s + "]}";
}

// One content folder for the whole run, removed at exit.
class BenchContent {
public:
  // Made on first use, so a run that never asks for it writes no files; the destructor runs at
  // normal exit.
  static const BenchContent& get() {
    static BenchContent c;
    return c;
  }
  const fs::path& dir() const { return dir_; }
  ~BenchContent() {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

private:
  BenchContent() {
    char pattern[] = "/tmp/hv-core-bench-XXXXXX";
    // dir_ stays empty on failure: makeWorld() then sets no scene source, and the loading
    // benchmarks skip with an error.
    if (!mkdtemp(pattern)) return;
    dir_ = pattern;
    fs::create_directories(dir_ / "scenes");
    std::ofstream(dir_ / "build.json") << R"({"scenes": ["Field"]})";
    std::ofstream(dir_ / "scenes" / "Field.json") << sceneJson();
  }
  fs::path dir_;
};

std::unique_ptr<hv::World> makeWorld() {
  hv::Log::instance().setEcho(false);
  // The scene file names Spinner by its type name, so the type must be registered before a build.
  hv::Registry::global().add(Spinner::staticType());
  auto w = std::make_unique<hv::World>();
  if (!BenchContent::get().dir().empty())
    w->setSceneSource(std::make_unique<hv::JsonSceneSource>(BenchContent::get().dir()));
  return w;
}

// Puts an empty scene in place of the current one. The loading benchmarks call it with the timer
// paused, so that clearing 10,000 objects is not counted as loading.
void clearScene(hv::World& w) {
  auto empty = std::make_unique<hv::Scene>();
  empty->name = "Empty";
  w.activateScene(std::move(empty));
}

void BM_StepTenThousandObjects(benchmark::State& state) {
  auto w = makeWorld();
  clearScene(*w);
  int n = 0;
  std::vector<Spinner*> spinners;
  for (int r = 0; r < kRows; ++r) {
    hv::SceneObject& row = w->createObject("Row" + std::to_string(r));
    ++n;
    for (int c = 0; c < kCellsPerRow; ++c, ++n) {
      hv::SceneObject& cell = w->createObject("Cell" + std::to_string(c), &row);
      if (n % kSpinnerEvery == 1) spinners.push_back(&cell.addComponent<Spinner>());
    }
  }
  // Guards the figures: a change to the constants that breaks these totals stops the benchmark
  // instead of timing another load.
  if (w->currentScene()->objectCount() != kRows * (kCellsPerRow + 1) || spinners.size() != 1000)
    return state.SkipWithError("the scene is not the size this measures");
  // A first step outside the loop keeps the one-time start work out of the frame time.
  w->step(kDt);  // starts
  for (auto _ : state) w->step(kDt);
  if (spinners.front()->angle <= 0.0f) state.SkipWithError("onUpdate did not run");
  state.counters["updates/frame"] = static_cast<double>(spinners.size());
}
BENCHMARK(BM_StepTenThousandObjects)->Unit(benchmark::kMicrosecond);

// Scripts moving and turning 1,000 of the 10,000 objects each frame, then the
// world poses of the same 1,000 read back (what a renderer or physics would ask).
void BM_MoveThousandOfTenThousand(benchmark::State& state) {
  auto w = makeWorld();
  clearScene(*w);
  std::vector<hv::Transform*> moving;
  for (int r = 0, n = 0; r < kRows; ++r) {
    hv::SceneObject& row = w->createObject("Row" + std::to_string(r));
    ++n;
    for (int c = 0; c < kCellsPerRow; ++c, ++n) {
      hv::SceneObject& cell = w->createObject("Cell" + std::to_string(c), &row);
      if (n % kSpinnerEvery == 1) moving.push_back(&cell.transform());
    }
  }
  const bool readBack = state.range(0) != 0;
  float t = 0.0f;
  glm::vec3 sum(0.0f);
  for (auto _ : state) {
    // Time moves on each round, so every pose set is a new one and no round repeats the last.
    t += kDt;
    const glm::quat turn = glm::angleAxis(t, glm::vec3(0, 1, 0));
    for (hv::Transform* m : moving) {
      m->setLocalPosition({t, 0.0f, 1.0f});
      m->setLocalRotation(turn);
    }
    // The poses are read in a second pass, after all the moves, as a renderer would at the end of
    // a frame.
    if (readBack)
      for (hv::Transform* m : moving) sum += m->position();
  }
  // The sum has no other use; without this the compiler could drop the reads being timed.
  benchmark::DoNotOptimize(sum);
  // The exact comparison holds because the last round stored this very t in x.
  if (moving.size() != 1000 || moving.front()->localPosition().x != t) state.SkipWithError("nothing moved");
}
// 0: moves only (poses computed when read); 1: each moved pose read back.
BENCHMARK(BM_MoveThousandOfTenThousand)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Reading and building only, as the loader thread does.
void BM_BuildSceneFromJson(benchmark::State& state) {
  auto w = makeWorld();
  if (!w->sceneSource()) return state.SkipWithError("no content folder");
  for (auto _ : state) {
    std::string error;
    auto scene = w->sceneSource()->build("Field", {}, error);
    if (!scene) return state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(scene);
    // Freeing the scene is left out of the time; only reading and building count.
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildSceneFromJson)->Unit(benchmark::kMillisecond);

// Build and activate at once (every onCreate/onEnable of the load included).
void BM_LoadSceneNow(benchmark::State& state) {
  auto w = makeWorld();
  if (!w->sceneSource()) return state.SkipWithError("no content folder");
  for (auto _ : state) {
    if (!w->loadSceneNow("Field")) return state.SkipWithError("load failed");
    state.PauseTiming();
    // Checked with the timer paused, and before clearScene() takes the loaded scene away.
    if (w->currentScene()->objectCount() != kRows * (kCellsPerRow + 1))
      return state.SkipWithError("wrong object count");
    clearScene(*w);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadSceneNow)->Unit(benchmark::kMillisecond);

// From the request to the activated scene, the main loop stepping meanwhile.
void BM_LoadSceneAsyncToActivation(benchmark::State& state) {
  auto w = makeWorld();
  if (!w->sceneSource()) return state.SkipWithError("no content folder");
  int64_t frames = 0;
  for (auto _ : state) {
    auto op = w->loadSceneAsync("Field");
    // Steps back to back without waiting for a display, so the frame count shows how many steps
    // fitted into the load, not how many a player would see.
    while (!op->isDone()) {
      w->step(kDt);
      ++frames;
    }
    if (op->failed()) return state.SkipWithError(op->error().c_str());
    state.PauseTiming();
    clearScene(*w);
    state.ResumeTiming();
  }
  // kAvgIterations divides the total by the iterations, giving frames per load.
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
// Real time, because the main thread's CPU time would miss the work done on the loader thread.
BENCHMARK(BM_LoadSceneAsyncToActivation)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
