// The field template made by tools/content_field.py: a field manager over a
// 10 x 10 grid of patches that tile without gaps, each with its trigger, hidden
// worked look and four plants, and an implement driven over one row works it.
#include <gtest/gtest.h>

#include <string>

#include <glm/gtc/epsilon.hpp>

#include "engine/anim/animation.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "game/level/field_work.h"
#include "support/test_world.h"

using testing_support::TestWorld;

namespace {

constexpr int kRows = 10, kCols = 10;
constexpr float kSpacing = 2.0f;

bool near(glm::vec3 a, glm::vec3 b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }

std::unique_ptr<hv::SceneObject> buildField(TestWorld& w) {
  auto* source = dynamic_cast<hv::JsonSceneSource*>(w->sceneSource());
  std::string error;
  auto field = source->buildTemplate("FieldGrid10x10", error);
  EXPECT_TRUE(field) << error;
  return field;
}

TEST(FieldTemplate, AManagerOverATenByTenGridOfPatchesInRowOrder) {
  TestWorld w;
  auto field = buildField(w);
  ASSERT_TRUE(field);
  auto* manager = field->getComponent<harvona::Manager>();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->SeederMat.name, "Seeded");
  ASSERT_EQ(field->childCount(), kRows * kCols);

  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      const hv::SceneObject& p = *field->child(r * kCols + c);
      SCOPED_TRACE(p.name());
      EXPECT_EQ(p.name(), "Patch_" + std::to_string(r) + "_" + std::to_string(c));
      // Centred on the field, one spacing apart, just above the ground.
      const glm::vec3 at{(static_cast<float>(c) - 4.5f) * kSpacing, 0.02f, (static_cast<float>(r) - 4.5f) * kSpacing};
      EXPECT_TRUE(near(p.transform().localPosition(), at));

      auto* box = p.getComponent<hv::BoxCollider>();
      ASSERT_NE(box, nullptr);
      EXPECT_TRUE(box->enabled());
      EXPECT_TRUE(box->isTrigger());
      // As wide as the spacing, so an implement finds no gap between patches.
      const glm::vec3 worldSize = box->size() * p.transform().localScale();
      EXPECT_TRUE(near(worldSize, {kSpacing, 1.0f, kSpacing}));
      EXPECT_NE(p.getComponent<harvona::PatchTrigger>(), nullptr);
      auto* look = p.getComponent<hv::MeshRenderer>();
      ASSERT_NE(look, nullptr);
      EXPECT_FALSE(look->enabled());
      EXPECT_EQ(look->mesh, hv::PrimitiveMesh::Plane);
      EXPECT_EQ(look->material.name, "Sprayed");

      ASSERT_EQ(p.childCount(), 4);
      for (int i = 0; i < 4; ++i) {
        auto* anim = p.child(i)->getComponent<hv::Animation>();
        ASSERT_NE(anim, nullptr);
        EXPECT_FALSE(anim->enabled());
        ASSERT_EQ(anim->clip.tracks.size(), 1u);
        EXPECT_EQ(anim->clip.tracks[0].property, hv::TrackProperty::Scale);
      }
    }
}

TEST(FieldTemplate, PlacedInALevelItCountsItsPatchesAndAnImplementWorksARow) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(R"({"objects": [{"name": "Ground", "components": [
      {"type": "BoxCollider", "size": [100, 1, 100], "center": [0, -0.5, 0]}]}]})"));
  auto built = buildField(w);
  ASSERT_TRUE(built);
  hv::SceneObject& field = w->adopt(std::move(built));
  auto* manager = harvona::Manager::instance();
  ASSERT_EQ(manager, field.getComponent<harvona::Manager>());
  EXPECT_EQ(manager->totalPatches, 100.0f);

  // An implement at a tractor's height (0.3 to 0.9 m), narrower than a patch,
  // along the middle of row 0 (z -9).
  auto& implement = w->createObject("Implement");
  implement.setTag(harvona::kSprayerTag);
  implement.addComponent<hv::Body>().setKinematic(true);
  implement.addComponent<hv::BoxCollider>().setSize({1.6f, 0.6f, 1.0f});
  for (int step = 0; step <= 240; ++step) {  // x -12 to 12
    implement.transform().setPosition({-12.0f + 0.1f * static_cast<float>(step), 0.6f, -9.0f});
    w.stepFrames(1);
  }
  EXPECT_FLOAT_EQ(manager->patchesDone, 10.0f);
  for (int c = 0; c < kCols; ++c) {
    hv::SceneObject& worked = *field.child(c);
    hv::SceneObject& fresh = *field.child(kCols + c);
    EXPECT_FALSE(worked.getComponent<hv::BoxCollider>()->enabled()) << worked.name();
    EXPECT_TRUE(worked.getComponent<hv::MeshRenderer>()->enabled()) << worked.name();
    EXPECT_TRUE(worked.child(3)->getComponent<hv::Animation>()->enabled()) << worked.name();
    EXPECT_TRUE(fresh.getComponent<hv::BoxCollider>()->enabled()) << fresh.name();
  }
}

}  // namespace
