// The town's traffic as shipped: a queue behind a car held up for long, in the
// straights and into the turns, clears once the way is free; no car holds
// another for good.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "game/shell/shell.h"
#include "packages/splines/spline_path.h"
#include "support/test_world.h"

using testing_support::TestWorld;

namespace {

const std::string kTraffic = "Environments/City/TownTraffic/Traffic";

TEST(TownTraffic, AQueueBehindAHeldUpCarClearsOnceTheWayIsFree) {
  harvona::General::CurrentLevel = 15;
  TestWorld w;
  ASSERT_TRUE(w->loadSceneNow("GamePlay"));
  w.stepFrames(2);
  hv::SceneObject* traffic = w->findPath(kTraffic);
  ASSERT_TRUE(traffic);
  std::vector<hv::splines::SplineFollower*> cars;
  for (int i = 0; i < traffic->childCount(); ++i)
    if (auto* f = traffic->child(i)->getComponent<hv::splines::SplineFollower>()) cars.push_back(f);
  ASSERT_GE(cars.size(), 2u);

  // A block that stays in front of the first car: every car behind it queues up.
  hv::SceneObject& block = w->createObject("Block");
  block.addComponent<hv::Body>().setKinematic(true);
  block.addComponent<hv::BoxCollider>().setSize({2.0f, 2.0f, 2.0f});
  const hv::Transform& lead = cars[0]->transform();
  block.transform().setPosition(lead.position() + lead.forward() * 5.0f + glm::vec3(0, 1, 0));
  w.stepSeconds(2.0);
  ASSERT_TRUE(cars[0]->paused()) << "the block does not hold the first car";
  w.stepSeconds(60.0);
  EXPECT_TRUE(cars[0]->paused());
  int queued = 0;
  for (auto* c : cars) queued += c->paused();
  EXPECT_EQ(queued, static_cast<int>(cars.size())) << "the others should have caught up and queued";

  w->destroy(block);
  w.stepSeconds(20.0);
  std::vector<float> before;
  for (auto* c : cars) before.push_back(c->distance);
  w.stepSeconds(10.0);
  for (size_t i = 0; i < cars.size(); ++i) {
    SCOPED_TRACE(cars[i]->object().name());
    EXPECT_FALSE(cars[i]->paused());
    EXPECT_NE(cars[i]->distance, before[i]) << "still held after the way was freed";
  }
  harvona::General::CurrentLevel = 0;
}

}  // namespace
