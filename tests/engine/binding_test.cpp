// Stored calls: an object argument is held weak, so a call after that object is
// destroyed passes null instead of a dangling pointer, and a copy writes null.
#include "engine/core/binding.h"

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "support/probes.h"
#include "support/test_world.h"

namespace {

using testing_support::Probe;
using testing_support::TestWorld;

class Bindings : public testing_support::ProbeTest {};

TEST_F(Bindings, AnObjectArgumentGoneBeforeTheCallArrivesAsNull) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(R"({"objects": [
      {"name": "Target"},
      {"name": "Root", "components": [{"type": "Probe"}, {"type": "Button",
        "onClick": [{"target": "Root", "component": "Probe", "method": "SetObject", "arg": "Target"}]}]}]})"));
  hv::SceneObject* root = w->find("Root");
  ASSERT_NE(root, nullptr);
  auto* probe = root->getComponent<Probe>();
  auto* button = root->getComponent<hv::Button>();
  ASSERT_TRUE(probe && button);
  hv::SceneObject* target = w->find("Target");

  ASSERT_TRUE(button->click());
  EXPECT_EQ(probe->lastObject, target);

  w->destroy(*target);
  w.stepFrames(1);
  ASSERT_EQ(w->find("Target"), nullptr);
  ASSERT_TRUE(button->click());
  EXPECT_EQ(probe->lastObject, nullptr);

  // Written back, the lost argument is null and the rest of the call stays.
  const hv::TypeInfo& t = button->type();
  const hv::FieldInfo* f = t.field("onClick");
  ASSERT_NE(f, nullptr);
  struct NoRefs : hv::RefContext {
    hv::SceneObject* resolveObject(std::string_view) override { return nullptr; }
    std::string pathOf(const hv::SceneObject& o) override { return o.path(); }
  } refs;
  const nlohmann::json written = f->write(*button, refs);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0]["method"], "SetObject");
  EXPECT_TRUE(written[0]["arg"].is_null()) << written.dump();
}

}  // namespace
