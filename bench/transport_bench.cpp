// A haul: one frame of a tractor-like body driving a slow circle with its trolley
// on a hinge and eight loose cargo boxes on the trolley bed, over ground and road
// surfaces that count cargo landings.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_system.h"
#include "game/level/parking.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

class Haul {
public:
  Haul() {
    hv::Log::instance().setEcho(false);
    // 6 x 6 tiles of 20 m, ground and road alternating, each counting landings.
    for (int i = 0; i < 36; ++i) {
      auto& tile = world_.createObject("Tile");
      tile.setTag(i % 2 ? "road" : "ground");
      tile.transform().setPosition({(i % 6) * 20.0f - 50.0f, -0.5f, (i / 6) * 20.0f - 50.0f});
      tile.addComponent<hv::BoxCollider>().setSize({20, 1, 20});
      surfaces_.push_back(&tile.addComponent<harvona::LevelFail>());
    }

    tractor_ = &world_.createObject("Tractor");
    tractor_->setTag("Player");
    tractor_->transform().setPosition({0, 0.6f, 0});
    auto& body = tractor_->addComponent<hv::Body>();
    body.setMass(1800.0f);
    body.setConstraints(hv::Body::FreezeRotationX | hv::Body::FreezeRotationZ);
    auto& chassis = world_.createObject("Body(Clone)", tractor_);
    chassis.addComponent<hv::BoxCollider>().setSize({1.8f, 1.2f, 3.6f});

    auto& trolley = world_.createObject("Trolley", tractor_);
    trolley.transform().setLocalPosition({0, -0.1f, -4.4f});
    trolley.addComponent<hv::Body>().setMass(400.0f);
    trolley.addComponent<hv::BoxCollider>().setSize({2.0f, 1.0f, 3.0f});
    auto& hinge = trolley.addComponent<hv::HingeJoint>();
    hinge.setAnchor({0, 0, 2.2f});
    hinge.setConnectedBody(&body);

    auto& loads = world_.createObject("Loads", tractor_);
    for (int i = 0; i < 8; ++i) {
      auto& crate = world_.createObject("Crate", &loads);
      crate.setTag("TransportItem");
      crate.addComponent<hv::Body>().setMass(25.0f);
      crate.addComponent<hv::BoxCollider>().setSize({0.6f, 0.6f, 0.6f});
      crates_.push_back(&crate);
    }
    body_ = &body;
    trolley_ = &trolley;
    reset();
  }

  // Pulls away gently (over 2 s, so the load stays on), then holds 4 m/s; back
  // to the start every 20 s, before the wandering circle leaves the ground.
  void frame() {
    if (++frames_ % 1200 == 0) reset();
    speed_ = std::min(4.0f, speed_ + 2.0f * kDt);
    const glm::vec3 v = tractor_->transform().forward() * speed_;
    body_->setVelocity({v.x, body_->velocity().y, v.z});
    body_->setAngularVelocity({0, 0.25f * speed_ / 4.0f, 0});
    world_.step(kDt);
  }

  int cratesAboard() const {
    int n = 0;
    for (auto* c : crates_) n += c->transform().position().y > 0.6f;
    return n;
  }

  long landings() const {
    long n = 0;
    for (auto* s : surfaces_) n += s->count;
    return n;
  }

private:
  static void still(hv::SceneObject& o, glm::vec3 local) {
    o.transform().setLocalPosition(local);
    o.transform().setLocalRotation(glm::quat(1, 0, 0, 0));
    auto* b = o.getComponent<hv::Body>();
    b->setVelocity({0, 0, 0});
    b->setAngularVelocity({0, 0, 0});
  }

  void reset() {
    still(*tractor_, {0, 0.6f, 0});
    still(*trolley_, {0, -0.1f, -4.4f});
    for (size_t i = 0; i < crates_.size(); ++i)
      still(*crates_[i], {(i % 2) * 0.8f - 0.4f, 0.72f, -5.6f + static_cast<float>(i / 2) * 0.75f});
    speed_ = 0.0f;
  }

  hv::World world_;
  hv::SceneObject* tractor_ = nullptr;
  hv::Body* body_ = nullptr;
  std::vector<harvona::LevelFail*> surfaces_;
  std::vector<hv::SceneObject*> crates_;
  hv::SceneObject* trolley_ = nullptr;
  float speed_ = 0.0f;
  long frames_ = 0;
};

void BM_TransportHaulFrame(benchmark::State& state) {
  Haul haul;
  for (int i = 0; i < 180; ++i) haul.frame();  // settled and under way
  int aboard = 8;
  long n = 0;
  for (auto _ : state) {
    haul.frame();
    if (++n % 60 == 0) aboard = std::min(aboard, haul.cratesAboard());
  }
  state.counters["crates_aboard_min"] = aboard;
  state.counters["cargo_landings"] = static_cast<double>(haul.landings());
}
BENCHMARK(BM_TransportHaulFrame)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace
