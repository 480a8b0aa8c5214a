// Field work: one frame (World::step at 1/60 s) of a field of N patch triggers
// with a kinematic implement sweeping over it row by row, physics running.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "game/level/field_work.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kSpacing = 2.0f;
constexpr float kSpeed = 0.1f;  // metres per frame: 6 m/s

class SweptField {
public:
  explicit SweptField(int patches) : side_(static_cast<int>(std::lround(std::sqrt(patches)))) {
    hv::Log::instance().setEcho(false);
    auto& field = world_.createObject("Field");
    for (int r = 0; r < side_; ++r)
      for (int c = 0; c < side_; ++c) {
        auto& p = world_.createObject("Patch", &field);
        p.transform().setLocalPosition({c * kSpacing, 0.02f, r * kSpacing});
        p.transform().setLocalScale({kSpacing, 1, kSpacing});
        auto& box = p.addComponent<hv::BoxCollider>();
        box.setTrigger(true);
        box.setCenter({0, 0.5f, 0});
        p.addComponent<harvona::PatchTrigger>();
        p.addComponent<hv::MeshRenderer>().setEnabled(false);
        patches_.push_back(&p);
      }
    manager_ = &field.addComponent<harvona::Manager>();
    implement_ = &world_.createObject("Implement");
    implement_->setTag(harvona::kPlougherTag);
    implement_->addComponent<hv::Body>().setKinematic(true);
    implement_->addComponent<hv::BoxCollider>().setSize({1.6f, 0.6f, 1.0f});
    place();
  }

  // Whether the sweep has come to the end of the field.
  bool step() {
    world_.step(kDt);
    travelled_ += kSpeed;
    if (travelled_ > rowLength() * static_cast<float>(side_)) return false;
    place();
    return true;
  }

  // Fresh patches and the implement back at the start.
  void rearm() {
    for (hv::SceneObject* p : patches_) {
      p->getComponent<hv::BoxCollider>()->setEnabled(true);
      p->getComponent<hv::MeshRenderer>()->setEnabled(false);
    }
    manager_->patchesDone = 0.0f;
    travelled_ = 0.0f;
    place();
    world_.step(kDt);
  }

  float worked() const { return manager_->patchesDone; }

private:
  float rowLength() const { return kSpacing * static_cast<float>(side_ + 1); }

  // Along one row and back along the next, a spacing beyond each end.
  void place() {
    const float len = rowLength();
    const int row = static_cast<int>(travelled_ / len);
    const float inRow = travelled_ - static_cast<float>(row) * len;
    const float along = row % 2 ? len - kSpacing - inRow : inRow - kSpacing;
    implement_->transform().setPosition({along, 0.6f, static_cast<float>(row) * kSpacing});
  }

  hv::World world_;
  int side_;
  std::vector<hv::SceneObject*> patches_;
  harvona::Manager* manager_ = nullptr;
  hv::SceneObject* implement_ = nullptr;
  float travelled_ = 0.0f;
};

void BM_FieldFrame(benchmark::State& state) {
  SweptField field(static_cast<int>(state.range(0)));
  double worked = 0.0;
  long passes = 0;
  for (auto _ : state) {
    if (!field.step()) {
      state.PauseTiming();
      worked += field.worked();
      ++passes;
      field.rearm();
      state.ResumeTiming();
    }
  }
  state.counters["patches"] = static_cast<double>(state.range(0));
  if (passes) state.counters["worked/pass"] = worked / static_cast<double>(passes);
  // Patches worked per timed frame: the trigger events the sweep really made.
  state.counters["worked/frame"] = (worked + field.worked()) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_FieldFrame)
    ->Arg(100)
    ->Arg(400)
    ->Arg(1600)
    ->Arg(2500)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
