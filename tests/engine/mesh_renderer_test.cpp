// MeshRenderer and Material as scene data: fields by name, faults named at load,
// copies that own their material.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/mesh_renderer.h"
#include "support/test_world.h"

using testing_support::TestWorld;

namespace {

// Wraps one component's JSON in a scene with a single object, Patch, which the tests look up and
// the load errors name.
std::string sceneWith(const std::string& renderer) {
  return R"({"objects": [{"name": "Patch", "components": [)" + renderer + "]}]}";
}

TEST(MeshRenderer, FieldsComeFromTheSceneByName) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(sceneWith(R"({"type": "MeshRenderer", "enabled": false, "mesh": "cone",
      "material": {"name": "Seeded", "color": [0.2, 0.7, 0.1, 1], "texture": "soil", "textureOffset": [0.5, 0.25], "textureScale": [4, 2]}})")));
  // getComponent finds disabled components too, which this test relies on, as the renderer is
  // loaded with "enabled" false.
  auto* r = w->findPath("Patch")->getComponent<hv::MeshRenderer>();
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->enabled());
  EXPECT_EQ(r->mesh, hv::PrimitiveMesh::Cone);
  // Compares the whole material at once, in the order name, color, texture, offset, scale. A field
  // that failed to load would show up as its default.
  EXPECT_EQ(r->material, (hv::Material{"Seeded", {0.2f, 0.7f, 0.1f, 1}, "soil", {0.5f, 0.25f}, {4, 2}}));

  // A default renderer: a white box with no texture, drawn once across.
  ASSERT_TRUE(w.loadText(sceneWith(R"({"type": "MeshRenderer"})")));
  // Looked up again because the second load replaced the scene, and the renderer r pointed to went
  // with it.
  r = w->findPath("Patch")->getComponent<hv::MeshRenderer>();
  EXPECT_TRUE(r->enabled());
  EXPECT_EQ(r->mesh, hv::PrimitiveMesh::Box);
  // Ties the loader's defaults to the struct's own, so a scene that leaves out the material gets
  // the same one as code that constructs it.
  EXPECT_EQ(r->material, hv::Material{});
  EXPECT_EQ(r->material.textureScale, glm::vec2(1.0f));
}

// Checks both directions of the name table together: a name leads to a mesh, and that mesh must
// give back the same text. A mesh entered under a wrong name in one direction fails here.
TEST(MeshRenderer, EveryPrimitiveNameReadsBackAsItself) {
  for (const char* name : {"box", "cylinder", "sphere", "plane", "cone"}) {
    auto mesh = hv::primitiveMeshFromName(name);
    ASSERT_TRUE(mesh) << name;
    EXPECT_STREQ(hv::primitiveMeshName(*mesh), name);
  }
  EXPECT_FALSE(hv::primitiveMeshFromName("Box"));  // names compare exactly
  EXPECT_FALSE(hv::primitiveMeshFromName(""));
}

TEST(MeshRenderer, BadMeshesAndMaterialsStopTheLoadNamingTheField) {
  struct Bad {
    const char* renderer;
    const char* mentions;
  };
  // Faults inside the material carry two places, the component's field and then the material's own
  // key, as in "MeshRenderer.material: colour: unknown key". A color of three numbers is refused
  // rather than given a default alpha.
  for (const Bad& b : {Bad{R"({"type": "MeshRenderer", "mesh": "teapot"})", "MeshRenderer.mesh: unknown mesh 'teapot'"},
                       Bad{R"({"type": "MeshRenderer", "mesh": 3})", "MeshRenderer.mesh: expected a mesh name"},
                       Bad{R"({"type": "MeshRenderer", "material": "Seeded"})", "MeshRenderer.material: expected a material"},
                       Bad{R"({"type": "MeshRenderer", "material": {"colour": [1, 1, 1, 1]}})",
                           "MeshRenderer.material: colour: unknown key"},
                       Bad{R"({"type": "MeshRenderer", "material": {"color": [1, 1, 1]}})",
                           "MeshRenderer.material: color: expected an array of 4 numbers"}}) {
    TestWorld w;
    auto* source = dynamic_cast<hv::JsonSceneSource*>(w->sceneSource());
    std::string error;
    // Builds the scene directly instead of through loadText, because this call hands back the
    // error text. A refused scene yields null and fills `error`.
    EXPECT_EQ(source->buildFromText("Bad", sceneWith(b.renderer), "bad.json", {}, error), nullptr) << b.renderer;
    // Searches for a part of the text, since the message also holds the file and the object,
    // checked next.
    EXPECT_NE(error.find(b.mentions), std::string::npos) << error;
    EXPECT_NE(error.find("bad.json: Patch"), std::string::npos) << error;
  }
}

TEST(MeshRenderer, ACopyOwnsItsMaterial) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(sceneWith(R"({"type": "MeshRenderer", "mesh": "plane", "material": {"name": "Soil"}})")));
  hv::SceneObject& original = *w->findPath("Patch");
  // Made from an object living in the world, not from a separate template. The copy starts with
  // equal values, checked before anything is changed.
  hv::SceneObject& copy = w->instantiate(original);
  auto* a = original.getComponent<hv::MeshRenderer>();
  auto* b = copy.getComponent<hv::MeshRenderer>();
  EXPECT_EQ(b->mesh, hv::PrimitiveMesh::Plane);
  EXPECT_EQ(b->material.name, "Soil");
  // Changes the copy only. If the two renderers shared one material, the original would show
  // "Seeded" and the new offset below.
  b->material.name = "Seeded";
  b->material.textureOffset = {0.5f, 0};
  EXPECT_EQ(a->material.name, "Soil");
  EXPECT_EQ(a->material.textureOffset, glm::vec2(0.0f));
}

}  // namespace
