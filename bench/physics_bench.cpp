#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"

namespace {

// Counts trigger events, so delivery is part of what is measured.
class EventCounter : public hv::Component {
  HV_TYPE(EventCounter, hv::Component)
public:
  long events = 0;
  void onTriggerEnter(hv::Collider&) override { ++events; }
  void onTriggerStay(hv::Collider&) override { ++events; }
  void onTriggerExit(hv::Collider&) override { ++events; }
};

const hv::TypeInfo& EventCounter::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<EventCounter>("BenchEventCounter").build();
  return info;
}

// A level-sized yard: 200 static boxes (ground tiles, fences, crates), 25 trigger
// zones lying on the ground, 5 dynamic bodies dropped onto it again and again.
class Yard {
public:
  Yard() {
    for (int i = 0; i < 100; ++i) {  // 10 x 10 ground tiles of 4 m
      auto& o = world_.createObject("Tile");
      o.transform().setPosition({(i % 10) * 4.0f - 18.0f, -0.5f, (i / 10) * 4.0f - 18.0f});
      o.addComponent<hv::BoxCollider>().setSize({4, 1, 4});
    }
    for (int i = 0; i < 100; ++i) {  // fences and crates scattered over it
      auto& o = world_.createObject("Crate");
      o.transform().setPosition({(i % 10) * 4.0f - 17.0f, 0.5f, (i / 10) * 4.0f - 16.5f});
      o.transform().setEulerAngles({0, i * 17.0f, 0});
      o.addComponent<hv::BoxCollider>().setSize({1, 1, 0.3f});
    }
    for (int i = 0; i < 25; ++i) {  // checkpoints and parking bays
      auto& o = world_.createObject("Zone");
      o.transform().setPosition({(i % 5) * 8.0f - 16.0f, 1.0f, (i / 5) * 8.0f - 16.0f});
      auto& c = o.addComponent<hv::BoxCollider>();
      c.setSize({3, 2, 3});
      c.setTrigger(true);
      counters_.push_back(&o.addComponent<EventCounter>());
    }
    for (int i = 0; i < 5; ++i) {
      auto& o = world_.createObject("Body");
      o.addComponent<hv::Body>().setMass(200.0f);
      auto& c = o.addComponent<hv::BoxCollider>();
      c.setSize({1.5f, 1, 2.5f});
      bodies_.push_back(&o);
    }
    drop();
  }

  void step() {
    if (++steps_ % 150 == 0) drop();
    physics_.fixedStep(world_, 0.02f);
  }

  long events() const {
    long n = 0;
    for (auto* c : counters_) n += c->events;
    return n;
  }

private:
  void drop() {
    for (size_t i = 0; i < bodies_.size(); ++i) {
      float x = static_cast<float>((round_ * 7 + i * 13) % 40) - 20.0f;
      float z = static_cast<float>((round_ * 11 + i * 5) % 40) - 20.0f;
      bodies_[i]->transform().setPosition({x, 3.0f, z});
      bodies_[i]->getComponent<hv::Body>()->setVelocity({4, 0, 3});
    }
    ++round_;
  }

  hv::World world_;
  hv::PhysicsSystem& physics_ = hv::PhysicsSystem::of(world_);
  std::vector<hv::SceneObject*> bodies_;
  std::vector<EventCounter*> counters_;
  long steps_ = 0;
  size_t round_ = 0;
};

void BM_PhysicsFixedStep(benchmark::State& state) {
  Yard yard;
  for (int i = 0; i < 300; ++i) yard.step();  // past the first landings
  const long before = yard.events();
  for (auto _ : state) yard.step();
  state.counters["trigger_events"] = static_cast<double>(yard.events());
  // Trigger events per timed step: the bodies did pass through the zones.
  state.counters["events/step"] =
      static_cast<double>(yard.events() - before) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_PhysicsFixedStep)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace
