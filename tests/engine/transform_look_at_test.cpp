// Transform::lookAt in the engine's left-handed, y-up, z-forward space.
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/core/scene_object.h"

namespace {

// Each component is compared on its own, so eps bounds the error per axis and not the distance
// between the two points.
bool near(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) { return glm::all(glm::epsilonEqual(a, b, eps)); }

struct LookCase {
  glm::vec3 from, to;
  // Write angles in 0..360: near does not wrap them, so -45 would not match a reported 315.
  glm::vec3 expectedEuler;  // degrees, as the transform reports them
};

TEST(TransformLookAt, ForwardPointsAtTheTargetWithTheWorldUp) {
  const LookCase cases[] = {
      {{0, 0, 0}, {0, 0, 5}, {0, 0, 0}},
      {{0, 0, 0}, {3, 0, 0}, {0, 90, 0}},  // yaw turns +z towards +x
      {{0, 0, 0}, {-3, 0, 0}, {0, 270, 0}},
      {{0, 0, 0}, {0, 0, -2}, {0, 180, 0}},
      {{1, 1, 1}, {1, 2, 2}, {315, 0, 0}},  // 45 degrees up: pitch is negative about x
  };
  for (const auto& c : cases) {
    hv::SceneObject o;
    o.transform().setPosition(c.from);
    o.transform().lookAt(c.to);
    const glm::vec3 dir = glm::normalize(c.to - c.from);
    EXPECT_TRUE(near(o.transform().forward(), dir)) << c.to.x << "," << c.to.y << "," << c.to.z;
    EXPECT_TRUE(near(o.transform().eulerAngles(), c.expectedEuler, 1e-2f)) << c.to.x << "," << c.to.y << "," << c.to.z;
    // No roll: right stays level.
    EXPECT_NEAR(o.transform().right().y, 0.0f, 1e-5f);
    // A level right axis also fits an object hanging upside down; a positive up.y rules that out.
    EXPECT_GT(o.transform().up().y, 0.0f);
  }
}

TEST(TransformLookAt, WorksUnderARotatedMovedParent) {
  hv::SceneObject parent("P");
  parent.transform().setPosition({10, 0, 0});
  // The yaw turns the child's local (0, 0, 2) into (2, 0, 0), so it looks from (12, 0, 0). The 30
  // degree roll must be cancelled as well, or the child's right axis would tilt.
  parent.transform().setEulerAngles({0, 90, 30});
  hv::SceneObject& child = parent.addChild(std::make_unique<hv::SceneObject>("C"));
  child.transform().setLocalPosition({0, 0, 2});
  const glm::vec3 target{-4, 3, 7};
  child.transform().lookAt(target);
  EXPECT_TRUE(near(child.transform().forward(), glm::normalize(target - child.transform().position())));
  EXPECT_NEAR(child.transform().right().y, 0.0f, 1e-5f);
}

TEST(TransformLookAt, DegenerateTargetsKeepAValidRotation) {
  hv::SceneObject o;
  o.transform().setEulerAngles({0, 40, 0});
  const glm::quat before = o.transform().rotation();
  // The direction has zero length and cannot be normalized, so the facing set above has to
  // survive.
  o.transform().lookAt(o.transform().position());  // nowhere to look
  EXPECT_TRUE(near(glm::vec3(o.transform().rotation() * glm::vec3(0, 0, 1)), glm::vec3(before * glm::vec3(0, 0, 1))));

  // Forward and up coincide here, so their cross product gives no right axis. The roll is left
  // open: the checks ask for the facing and a finite unit quaternion.
  o.transform().lookAt({0, 5, 0});  // straight up, parallel to the up direction
  EXPECT_TRUE(near(o.transform().forward(), {0, 1, 0}));
  const glm::quat q = o.transform().rotation();
  EXPECT_FALSE(glm::any(glm::isnan(glm::vec4(q.x, q.y, q.z, q.w))));
  EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
}

}  // namespace
