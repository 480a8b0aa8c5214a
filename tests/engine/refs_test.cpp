// Weak handles: when they empty, and how copies of templates remap them.
#include <gtest/gtest.h>

#include "engine/core/ref.h"
#include "support/probes.h"
#include "support/temp_content.h"
#include "support/test_world.h"

namespace {

using hv::Ref;
using hv::SceneObject;
using testing_support::componentAt;
using testing_support::objectAt;
using testing_support::Probe;
using testing_support::TempContent;
using testing_support::TestWorld;

class Refs : public testing_support::ProbeTest {};

// destroy() only requests the removal. The handles are checked at three moments: right after the
// request, inside the frame that follows, and after that frame has ended.
TEST_F(Refs, ADestroyedObjectReadsEmptyAfterTheEndOfTheFrameNotBefore) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(R"({"objects": [
      {"name": "Doomed", "components": [{"type": "Probe"}], "children": [{"name": "Kid"}]},
      {"name": "Watcher", "components": [{"type": "Probe"}]}]})"));
  Ref<SceneObject> doomed = &objectAt(w.world(), "Doomed");
  // Kid is never destroyed by name. Its handle has to empty because it goes down with its parent.
  Ref<SceneObject> kid = &objectAt(w.world(), "Doomed/Kid");
  Ref<Probe> probe = &componentAt(w.world(), "Doomed");
  // A handle to the base class made from one to the derived class, and below it a plain copy. Each
  // has to notice the destruction by itself, without going through the handle it came from.
  Ref<hv::Component> asBase = probe;
  Ref<SceneObject> copy = doomed;

  w->destroy(*doomed);
  EXPECT_TRUE(doomed && kid && probe && asBase);
  // Still live for the rest of the frame, seen from a component that runs later.
  bool seenDuringFrame = false;
  // The lambda holds the local handles by reference and runs inside stepFrames(). Watcher stands
  // after Doomed in the scene, so it looks at the handles once Doomed has had its turn in the same
  // frame.
  componentAt(w.world(), "Watcher").whenUpdated = [&](Probe&) { seenDuringFrame = doomed && probe; };
  w.stepFrames(1);
  EXPECT_TRUE(seenDuringFrame);
  EXPECT_FALSE(doomed);
  EXPECT_FALSE(copy);
  EXPECT_FALSE(kid);
  EXPECT_FALSE(probe);
  EXPECT_FALSE(asBase);
  EXPECT_EQ(doomed.get(), nullptr);
  EXPECT_TRUE(doomed == Ref<SceneObject>());  // empty handles compare equal
  EXPECT_EQ(w->find("Doomed"), nullptr);
}

TEST_F(Refs, DestroyingAComponentLeavesItsObjectAlive) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(R"({"objects": [{"name": "Holder", "components": [{"type": "Probe"}]}]})"));
  Ref<SceneObject> holder = &objectAt(w.world(), "Holder");
  Ref<Probe> probe = holder->getComponent<Probe>();
  // Destroying the component and not its object: after the frame the object's handle still holds,
  // while getComponent no longer finds the Probe.
  w->destroy(*probe);
  w.stepFrames(1);
  EXPECT_TRUE(holder);
  EXPECT_FALSE(probe);
  EXPECT_EQ(holder->getComponent<Probe>(), nullptr);
}

TEST_F(Refs, ReplacingTheSceneEmptiesHandlesToItsObjectsButNotToKeptOnes) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(R"({"objects": [{"name": "Local", "components": [{"type": "Probe"}]},
                                         {"name": "Kept", "components": [{"type": "Probe"}]}]})"));
  Ref<SceneObject> local = &objectAt(w.world(), "Local");
  Ref<Probe> localProbe = local->getComponent<Probe>();
  Ref<SceneObject> kept = &objectAt(w.world(), "Kept");
  // Has to come before the second load, which replaces the scene's objects. Local gets no such
  // call and serves as the contrast.
  w->keepAcrossLoads(*kept);
  ASSERT_TRUE(w.loadText(R"({"objects": [{"name": "Other"}]})", "Other"));
  // No frame is stepped between the load and these checks, so the handles must already be empty
  // when loadText returns.
  EXPECT_FALSE(local);
  EXPECT_FALSE(localProbe);
  EXPECT_TRUE(kept);
}

TEST_F(Refs, DelayedDestructionBeforeASceneChangeIsHarmless) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(R"({"objects": [{"name": "Later", "components": [{"type": "Probe"}]}]})"));
  Ref<SceneObject> later = &objectAt(w.world(), "Later");
  // The request falls due after 0.5 s, but the scene is replaced first. Stepping a full second
  // below passes that moment, so a request left over from the old scene would have had its chance
  // to act.
  w->destroy(*later, 0.5f);
  ASSERT_TRUE(w.loadText(R"({"objects": [{"name": "Later", "components": [{"type": "Probe"}]}]})", "Again"));
  // The new object has the same name and components as the old one, so a request that was matched
  // by name would remove it.
  Ref<SceneObject> fresh = &objectAt(w.world(), "Later");
  w.stepSeconds(1.0);
  EXPECT_FALSE(later);
  EXPECT_TRUE(fresh);  // the request was for the old object, not for one of the same name
}

// A copy of a template points at its own parts, and still at whatever outside the
// tree the original pointed at.
TEST_F(Refs, CopiesOfATemplateRemapReferencesInsideTheCopiedTree) {
  TempContent content;
  // Reference paths in a template start at the template's root, not at the object that holds the
  // component. The Wheel's probe has "." as its target and ends up pointing at the cart, as the
  // checks on the copies show. A path in a component field such as "peer" names an object and
  // yields the Probe on it.
  content.addTemplate("Cart", R"({
      "name": "Cart",
      "components": [{"type": "Probe", "label": "CartProbe", "target": "Wheel", "peer": "Wheel",
                      "targets": ["Wheel", "Wheel/Hub", "."]}],
      "children": [{"name": "Wheel", "components": [{"type": "Probe", "label": "WheelProbe", "target": "."}],
                    "children": [{"name": "Hub"}]}]})");
  TestWorld w(content.dir());
  ASSERT_TRUE(w.loadText(R"({"objects": [{"name": "Yard"}]})"));
  auto* source = dynamic_cast<hv::JsonSceneSource*>(w->sceneSource());
  std::string error;
  // The caller owns the built template, and it belongs to no world. It has to live as long as
  // copies are made from it.
  std::unique_ptr<SceneObject> tpl = source->buildTemplate("Cart", error);
  ASSERT_TRUE(tpl) << error;
  SceneObject& yard = objectAt(w.world(), "Yard");
  // Becomes the fourth entry, index 3, after the three from the JSON. Yard is not part of the
  // copied tree, so each copy must keep this very pointer.
  tpl->getComponent<Probe>()->targets.push_back(&yard);  // outside the template

  SceneObject& a = w->instantiate(*tpl);
  // A second copy from the same template shows that remapping works per copy: had the first one
  // altered the template, this one would point into the wrong tree.
  SceneObject& b = w->instantiate(*tpl);
  for (SceneObject* copy : {&a, &b}) {
    SCOPED_TRACE(copy->path());
    SceneObject* wheel = copy->find("Wheel");
    ASSERT_NE(wheel, nullptr);
    auto* cart = copy->getComponent<Probe>();
    auto* wheelProbe = wheel->getComponent<Probe>();
    EXPECT_EQ(cart->target.get(), wheel);
    EXPECT_EQ(cart->peer.get(), wheelProbe);
    // Order and count survive the copy: Wheel, Hub, the root itself, then Yard.
    ASSERT_EQ(cart->targets.size(), 4u);
    EXPECT_EQ(cart->targets[0].get(), wheel);
    EXPECT_EQ(cart->targets[1].get(), wheel->find("Hub"));
    EXPECT_EQ(cart->targets[2].get(), copy);
    EXPECT_EQ(cart->targets[3].get(), &yard);
    EXPECT_EQ(wheelProbe->target.get(), copy);
    EXPECT_EQ(cart->label, "CartProbe");
  }
  // Both copies have a Wheel of their own and do not share one.
  EXPECT_NE(a.find("Wheel"), b.find("Wheel"));
  // The template itself is untouched and never came to life.
  EXPECT_EQ(tpl->getComponent<Probe>()->target.get(), tpl->find("Wheel"));
  // Copying must not put the template itself into the world that its copies join.
  EXPECT_EQ(tpl->world(), nullptr);
}

TEST_F(Refs, TemplatesPlacedInASceneFileResolveInsideEachPlacement) {
  TempContent content;
  // "Wheel" is looked up inside the placed cart, while the leading slash in "/Barn" starts from
  // the scene's top level. Both placements therefore share one Barn but have separate wheels.
  content.addTemplate("Cart", R"({"name": "Cart",
      "components": [{"type": "Probe", "target": "Wheel", "peer": "Wheel"}],
      "children": [{"name": "Wheel", "components": [{"type": "Probe", "target": "/Barn"}]}]})");
  content.addScene("Farm", R"({"objects": [
      {"name": "Barn"},
      {"name": "Left", "template": "Cart"},
      {"name": "Right", "template": "Cart", "position": [5, 0, 0]}]})");
  TestWorld w(content.dir());
  ASSERT_TRUE(w->loadSceneNow("Farm"));
  // The placements go by the names given in the scene file, not by the template's own name "Cart".
  for (const char* name : {"Left", "Right"}) {
    SCOPED_TRACE(name);
    SceneObject& cart = objectAt(w.world(), name);
    SceneObject* wheel = cart.find("Wheel");
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(cart.getComponent<Probe>()->target.get(), wheel);
    EXPECT_EQ(cart.getComponent<Probe>()->peer.get(), wheel->getComponent<Probe>());
    EXPECT_EQ(wheel->getComponent<Probe>()->target.get(), &objectAt(w.world(), "Barn"));
  }
  // A position given at the placement applies to the template's root.
  EXPECT_EQ(objectAt(w.world(), "Right").transform().position(), glm::vec3(5, 0, 0));
}

TEST_F(Refs, ACopyOfALiveObjectCopiesItsStateAndSelfReferences) {
  TestWorld w;
  // The target is written as "Original/Lid" because a path in a scene file starts at the scene's
  // top level, unlike one inside a template.
  ASSERT_TRUE(w.loadText(R"({"objects": [{"name": "Original", "tag": "Crate", "rotation": [0, 45, 0],
      "components": [{"type": "Probe", "counter": 7, "target": "Original/Lid"},
                     {"type": "Probe", "label": "Second", "enabled": false}],
      "children": [{"name": "Lid", "active": false}]}]})"));
  SceneObject& original = objectAt(w.world(), "Original");
  SceneObject& copy = w->instantiate(original);
  EXPECT_EQ(copy.name(), "Original");
  EXPECT_EQ(copy.tag(), "Crate");
  // Compared with a tolerance, since the angle need not come back from the stored rotation bit for
  // bit.
  EXPECT_NEAR(copy.transform().eulerAngles().y, 45.0f, 1e-3f);
  auto probes = copy.getComponents<Probe>();
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0]->counter, 7);
  // The original's probe points at its own Lid, so the copy's must point at the copied Lid, even
  // though that one is inactive.
  EXPECT_EQ(probes[0]->target.get(), copy.find("Lid"));
  EXPECT_FALSE(probes[1]->enabled());
  EXPECT_FALSE(copy.find("Lid")->activeSelf());
  // Both objects are called "Original" at the top level. The path tells them apart by an index
  // counted from 0, so the second one gets [1].
  EXPECT_EQ(copy.path(), "Original[1]");
}

}  // namespace
