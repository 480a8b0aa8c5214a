// The cab view's eye on each tractor of the shipped level: under the roof by more
// than the near clip reaches (else the roof is cut away and the sky shows through
// it), ahead of the seated farmer's head, so close behind the steering wheel that
// the wheel lies inside the near clip instead of filling the view, and over the
// bonnet, so the road ahead shows.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "engine/render/camera.h"
#include "packages/vehicle/driving_camera.h"
#include "support/gameplay_scene.h"

namespace {

class CabViewContent : public testing_support::GamePlayScene {
protected:
  // A part's position and size in the tractor's space (the model sits at its origin).
  struct Part {
    glm::vec3 at{0.0f}, size{0.0f};
  };
  static std::optional<Part> part(hv::SceneObject& tractor, const std::string& path) {
    hv::SceneObject* o = tractor.find(path);
    if (!o) return std::nullopt;
    glm::vec3 at = o->transform().localPosition();
    for (hv::SceneObject* p = o->parent(); p && p != &tractor; p = p->parent()) at += p->transform().localPosition();
    return Part{at, o->transform().localScale()};
  }
};

TEST_F(CabViewContent, EveryTractorsEyeSeesOutOfItsCabWithoutCuttingThroughIt) {
  auto* camera = first<hv::vehicle::DrivingCamera>();
  ASSERT_TRUE(camera);
  const hv::Camera* lens = camera->object().getComponent<hv::Camera>();
  ASSERT_TRUE(lens);
  const float nearClip = lens->nearClip;
  // How far above the eye the top of the view is at the near clip's depth.
  const float topAtNearClip = nearClip * std::tan(glm::radians(lens->fieldOfView / 2 - camera->cabLookDown));
  hv::SceneObject* tractors = root("Tractors");
  ASSERT_TRUE(tractors);
  ASSERT_EQ(tractors->childCount(), 4);
  for (int t = 0; t < tractors->childCount(); ++t) {
    hv::SceneObject& tractor = *tractors->child(t);
    SCOPED_TRACE(tractor.name());
    hv::SceneObject* eyeObject = tractor.find(camera->cabPoint);
    ASSERT_TRUE(eyeObject);
    const glm::vec3 eye = eyeObject->transform().localPosition();
    EXPECT_EQ(eye.x, 0.0f) << "on the seat's middle";

    const auto wheel = part(tractor, "Model/SteeringWheel");
    const auto hood = part(tractor, "Model/Hood");
    const auto head = part(tractor, "Driver/Head");
    ASSERT_TRUE(wheel && hood && head);
    EXPECT_GT(eye.y, wheel->at.y + 0.15f) << "over the wheel";
    EXPECT_GT(eye.y, hood->at.y + hood->size.y / 2 + 0.3f) << "over the bonnet";
    EXPECT_GT(eye.z, head->at.z + head->size.z / 2) << "the head behind the eye";
    EXPECT_LT(wheel->at.z + wheel->size.z / 2 - eye.z, nearClip) << "the wheel inside the near clip";
    if (const auto roof = part(tractor, "Model/Roof")) {
      EXPECT_GT(roof->at.y - roof->size.y / 2 - eye.y, topAtNearClip) << "the roof beyond the near clip";
    }
  }
}

// The seated farmer fits his cab: his cap stays under the roof, seen from outside.
TEST_F(CabViewContent, EverySeatedFarmerFitsUnderHisRoof) {
  hv::SceneObject* tractors = root("Tractors");
  ASSERT_TRUE(tractors);
  int roofed = 0;
  for (int t = 0; t < tractors->childCount(); ++t) {
    hv::SceneObject& tractor = *tractors->child(t);
    SCOPED_TRACE(tractor.name());
    const auto cap = part(tractor, "Driver/Cap");
    ASSERT_TRUE(cap);
    if (const auto roof = part(tractor, "Model/Roof")) {
      ++roofed;
      EXPECT_LT(cap->at.y + cap->size.y / 2, roof->at.y - roof->size.y / 2) << "the cap through the roof";
    }
  }
  EXPECT_GE(roofed, 3);
}

}  // namespace
