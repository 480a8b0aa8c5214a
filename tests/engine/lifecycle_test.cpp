// The order of lifecycle calls, as a table of recorded runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/probes.h"
#include "support/test_world.h"

namespace {

using testing_support::componentAt;
using testing_support::mark;
using testing_support::objectAt;
using testing_support::Probe;
using testing_support::TestWorld;
using Lines = std::vector<std::string>;

// One row of the table: a scene to load, what to do to it, and the journal that must result. A
// journal line starts with the probe's label if it has one, otherwise with its object's name;
// mark() adds "--".
struct LifecycleCase {
  // Free text for failure output. It can't serve as the test's name, which may not hold spaces or
  // punctuation.
  const char* name;
  std::string scene;
  // Runs after the scene is active; steps frames itself.
  std::function<void(TestWorld&)> act;
  Lines expected;  // the whole journal, from the scene load on
};

std::string withObjects(const std::string& objects) { return R"({"objects": [)" + objects + "]}"; }

// Tests are named by position, so a row inserted in the middle renames those after it. Expected
// lines are compared exactly, and the marks show which call caused which hooks.
const LifecycleCase kCases[] = {
    {"scene load: every onCreate/onEnable before any onStart, onStart before the first onUpdate",
     withObjects(R"(
       {"name": "A", "components": [{"type": "Probe"}],
        "children": [{"name": "A1", "components": [{"type": "Probe"}]}]},
       {"name": "B", "components": [{"type": "Probe"}, {"type": "Probe", "label": "B2"},
                                    {"type": "Probe", "label": "Off", "enabled": false}]})"),
     [](TestWorld& w) {
       // Marks the end of the load: the hooks before it ran without any frame. The first frame
       // then starts all four enabled probes before updating any, and the second only updates. Off
       // is created because its object is active, but being disabled it gets nothing more.
       mark();
       w.stepFrames(2);
     },
     {"A.onCreate", "A.onEnable", "A1.onCreate", "A1.onEnable", "B.onCreate", "B.onEnable", "B2.onCreate",
      "B2.onEnable", "Off.onCreate", "--", "A.onStart", "A1.onStart", "B.onStart", "B2.onStart", "A.onUpdate",
      "A1.onUpdate", "B.onUpdate", "B2.onUpdate", "A.onUpdate", "A1.onUpdate", "B.onUpdate", "B2.onUpdate"}},

    {"first activation of an object that started inactive",
     withObjects(R"(
       {"name": "C", "active": false, "components": [{"type": "Probe"}],
        "children": [{"name": "C1", "components": [{"type": "Probe"}]}]})"),
     [](TestWorld& w) {
       // Leaves no line before the first mark: components of an inactive object are not even
       // created, and a frame doesn't change that.
       w.stepFrames(1);
       mark();
       // The hooks run inside setActive, parent before child, with create and enable paired per
       // component. onStart waits for the next frame.
       objectAt(w.world(), "C").setActive(true);
       mark();
       w.stepFrames(1);
     },
     {"--", "C.onCreate", "C.onEnable", "C1.onCreate", "C1.onEnable", "--", "C.onStart", "C1.onStart", "C.onUpdate",
      "C1.onUpdate"}},

    {"re-activation: onDisable parent then children, then onEnable only",
     withObjects(R"(
       {"name": "P", "components": [{"type": "Probe"}],
        "children": [{"name": "K1", "components": [{"type": "Probe"}],
                      "children": [{"name": "G", "components": [{"type": "Probe"}]}]},
                     {"name": "K2", "components": [{"type": "Probe"}]}]})"),
     [](TestWorld& w) {
       w.stepFrames(1);
       mark();
       objectAt(w.world(), "P").setActive(false);
       // A frame with the whole tree inactive adds no onUpdate, so the section holds the four
       // onDisable lines alone, depth first: P, K1, G, K2.
       w.stepFrames(1);
       mark();
       objectAt(w.world(), "P").setActive(true);
       mark();
       // Only onUpdate follows. onCreate and onStart belong to the first activation and are not
       // repeated.
       w.stepFrames(1);
     },
     {"P.onCreate", "P.onEnable", "K1.onCreate", "K1.onEnable", "G.onCreate", "G.onEnable", "K2.onCreate",
      "K2.onEnable", "P.onStart", "K1.onStart", "G.onStart", "K2.onStart", "P.onUpdate", "K1.onUpdate", "G.onUpdate",
      "K2.onUpdate", "--", "P.onDisable", "K1.onDisable", "G.onDisable", "K2.onDisable", "--", "P.onEnable",
      "K1.onEnable", "G.onEnable", "K2.onEnable", "--", "P.onUpdate", "K1.onUpdate", "G.onUpdate", "K2.onUpdate"}},

    {"a child switched off itself stays off when its parent comes back",
     withObjects(R"(
       {"name": "P", "components": [{"type": "Probe"}],
        "children": [{"name": "K", "components": [{"type": "Probe"}]}]})"),
     [](TestWorld& w) {
       // K goes off by its own flag, so it has had its onDisable before P is switched off, and the
       // next call logs P alone.
       objectAt(w.world(), "P/K").setActive(false);
       objectAt(w.world(), "P").setActive(false);
       mark();
       // Brings back P but not K, since K's own flag is still off. No frame is stepped in this
       // case, so every line comes straight from a setActive call or the load.
       objectAt(w.world(), "P").setActive(true);
       mark();
       objectAt(w.world(), "P/K").setActive(true);
     },
     {"P.onCreate", "P.onEnable", "K.onCreate", "K.onEnable", "K.onDisable", "P.onDisable", "--", "P.onEnable", "--",
      "K.onEnable"}},

    {"enabling a disabled component: onEnable, then onStart once before its first onUpdate",
     withObjects(R"({"name": "D", "components": [{"type": "Probe", "enabled": false}]})"),
     [](TestWorld& w) {
       // D has been created but is disabled, so this frame calls nothing on it.
       w.stepFrames(1);
       mark();
       componentAt(w.world(), "D").setEnabled(true);
       // onStart was held back until the component was enabled, and comes in the same frame as the
       // first onUpdate.
       w.stepFrames(1);
       mark();
       componentAt(w.world(), "D").setEnabled(false);
       w.stepFrames(1);
       mark();
       componentAt(w.world(), "D").setEnabled(true);
       // The second enabling gives onEnable and onUpdate without another onStart.
       w.stepFrames(1);
     },
     {"D.onCreate", "--", "D.onEnable", "D.onStart", "D.onUpdate", "--", "D.onDisable", "--", "D.onEnable",
      "D.onUpdate"}},

    {"a component enabled while its object is inactive waits for the activation",
     withObjects(R"({"name": "E", "active": false, "components": [{"type": "Probe", "enabled": false}]})"),
     [](TestWorld& w) {
       // Logs nothing, not even onCreate: the flag is stored, and the activation below finds the
       // component enabled and runs both hooks.
       componentAt(w.world(), "E").setEnabled(true);
       mark();
       objectAt(w.world(), "E").setActive(true);
       w.stepFrames(1);
     },
     {"--", "E.onCreate", "E.onEnable", "E.onStart", "E.onUpdate"}},

    {"a copy of a template made at run time",
     withObjects(R"({"name": "Spawner"})"),
     [](TestWorld& w) {
       // The template is a local object outside the world. Its own probes log nothing while it is
       // built, so the journal is still empty at the first mark.
       hv::SceneObject tpl("T");
       tpl.addComponent<Probe>();
       auto& child = tpl.addChild(std::make_unique<hv::SceneObject>("T1"));
       child.addComponent<Probe>();
       child.addComponent<Probe>().label = "Sleepy";
       // Index 1 is the second Probe added, the one labelled Sleepy. The copy must carry over both
       // the label and the disabled flag, which is why Sleepy shows onCreate and no onEnable.
       child.getComponents<Probe>()[1]->setEnabled(false);
       w.stepFrames(1);
       mark();
       // The copy is created and enabled before instantiate returns, and keeps the template's
       // names. Its onStart comes with the next frame.
       w->instantiate(tpl, &objectAt(w.world(), "Spawner"));
       mark();
       w.stepFrames(1);
       mark();
       w.stepFrames(1);
     },
     {"--", "T.onCreate", "T.onEnable", "T1.onCreate", "T1.onEnable", "Sleepy.onCreate", "--", "T.onStart",
      "T1.onStart", "T.onUpdate", "T1.onUpdate", "--", "T.onUpdate", "T1.onUpdate"}},

    {"destroy: at the end of the frame, onDisable then onDestroy; never-created components get no onDestroy",
     withObjects(R"(
       {"name": "X", "components": [{"type": "Probe"}, {"type": "Probe", "label": "XOff", "enabled": false}],
        "children": [{"name": "X1", "components": [{"type": "Probe"}]},
                     {"name": "Never", "active": false, "components": [{"type": "Probe"}]}]},
       {"name": "Y", "components": [{"type": "Probe"}]})"),
     [](TestWorld& w) {
       w.stepFrames(1);
       mark();
       // Only requests the removal, hence the two marks with nothing between them. X and X1 still
       // get their onUpdate in the coming frame.
       w->destroy(objectAt(w.world(), "X"));
       mark();
       // After the updates, onDisable goes through the whole tree before the first onDestroy. XOff
       // was created but never enabled, so it gets onDestroy alone; the probe on Never was never
       // created and gets neither.
       w.stepFrames(1);
       mark();
       w.stepFrames(1);
     },
     {"X.onCreate", "X.onEnable", "XOff.onCreate", "X1.onCreate", "X1.onEnable", "Y.onCreate", "Y.onEnable",
      "X.onStart", "X1.onStart", "Y.onStart", "X.onUpdate", "X1.onUpdate", "Y.onUpdate", "--", "--", "X.onUpdate",
      "X1.onUpdate", "Y.onUpdate", "X.onDisable", "X1.onDisable", "X.onDestroy", "XOff.onDestroy", "X1.onDestroy",
      "--", "Y.onUpdate"}},

    {"destroying a component alone",
     withObjects(R"({"name": "Z", "components": [{"type": "Probe"}, {"type": "Probe", "label": "Z2"}]})"),
     [](TestWorld& w) {
       w.stepFrames(1);
       mark();
       // Passing a component instead of an object removes just that one. Z2 is updated once more,
       // then disabled and destroyed at the end of the frame, while Z carries on.
       w->destroy(*objectAt(w.world(), "Z").getComponents<Probe>()[1]);
       w.stepFrames(1);
       mark();
       w.stepFrames(1);
     },
     {"Z.onCreate", "Z.onEnable", "Z2.onCreate", "Z2.onEnable", "Z.onStart", "Z2.onStart", "Z.onUpdate",
      "Z2.onUpdate", "--", "Z.onUpdate", "Z2.onUpdate", "Z2.onDisable", "Z2.onDestroy", "--", "Z.onUpdate"}},

    {"a component deactivating its own object in onCreate stops the activation there",
     withObjects(R"(
       {"name": "S", "components": [{"type": "Probe", "deactivateInCreate": true}, {"type": "Probe", "label": "S2"}],
        "children": [{"name": "S1", "components": [{"type": "Probe"}]}]})"),
     [](TestWorld& w) {
       // The load stopped after S.onCreate: S was off by then, so it got no onEnable, and S2 and
       // S1 were not created. The frame therefore adds nothing.
       w.stepFrames(1);
       mark();
       // Resumes where the activation broke off. S is not created twice, so its switch in onCreate
       // doesn't fire again, and S2 and S1 get their first onCreate.
       objectAt(w.world(), "S").setActive(true);
       mark();
       w.stepFrames(1);
     },
     {"S.onCreate", "--", "S.onEnable", "S2.onCreate", "S2.onEnable", "S1.onCreate", "S1.onEnable", "--", "S.onStart",
      "S2.onStart", "S1.onStart", "S.onUpdate", "S2.onUpdate", "S1.onUpdate"}},

    {"a component deactivating its own object in onEnable gets onDisable and no onStart until it is back",
     withObjects(R"(
       {"name": "Q", "components": [{"type": "Probe", "deactivateInEnable": true}, {"type": "Probe", "label": "Q2"}],
        "children": [{"name": "Q1", "components": [{"type": "Probe"}]}]},
       {"name": "R", "components": [{"type": "Probe"}]})"),
     [](TestWorld& w) {
       // Q's onEnable is paired with an onDisable at once, and Q2 and Q1 are not reached. R, a
       // separate root, comes up and runs as usual.
       w.stepFrames(1);
       mark();
       // This time Q stays on after its onEnable, so the activation goes on to Q2 and Q1.
       objectAt(w.world(), "Q").setActive(true);
       mark();
       // R is updated ahead of Q although Q stands first in the scene, because R was already
       // running when Q came back. Update order is thus not always scene order.
       w.stepFrames(1);
     },
     {"Q.onCreate", "Q.onEnable", "Q.onDisable", "R.onCreate", "R.onEnable", "R.onStart", "R.onUpdate", "--",
      "Q.onEnable", "Q2.onCreate", "Q2.onEnable", "Q1.onCreate", "Q1.onEnable", "--", "Q.onStart", "Q2.onStart",
      "Q1.onStart", "R.onUpdate", "Q.onUpdate", "Q2.onUpdate", "Q1.onUpdate"}},

    {"replacing the scene takes the old one down in lifecycle order",
     withObjects(R"({"name": "Old", "components": [{"type": "Probe"}],
                     "children": [{"name": "Old1", "components": [{"type": "Probe"}]}]})"),
     [](TestWorld& w) {
       mark();
       // The old scene is disabled and destroyed in full before New is created, all within the
       // load. With no frame stepped, neither scene gets onStart.
       w.loadText(withObjects(R"({"name": "New", "components": [{"type": "Probe"}]})"), "Next");
     },
     {"Old.onCreate", "Old.onEnable", "Old1.onCreate", "Old1.onEnable", "--", "Old.onDisable", "Old1.onDisable",
      "Old.onDestroy", "Old1.onDestroy", "New.onCreate", "New.onEnable"}},
};

// googletest finds this overload by the argument's type and prints the row's name; without it a
// failure would dump the struct's raw bytes.
void PrintTo(const LifecycleCase& c, std::ostream* os) { *os << c.name; }

class Lifecycle : public testing_support::ProbeTest, public ::testing::WithParamInterface<LifecycleCase> {};

TEST_P(Lifecycle, CallsComeInOrder) {
  const LifecycleCase& c = GetParam();
  TestWorld w;
  // Stops here if the scene is refused, as the row's action looks up objects by path and would
  // have nothing to work on.
  ASSERT_TRUE(w.loadText(c.scene));
  c.act(w);
  // Compared while the world is alive: destroying it logs further onDisable and onDestroy lines.
  EXPECT_EQ(journal(), c.expected);
}

// The generated name must be unique and made of letters, digits or underscores, so it uses the
// row's index, such as "Case0".
INSTANTIATE_TEST_SUITE_P(Table, Lifecycle, ::testing::ValuesIn(kCases), [](const auto& info) {
  return "Case" + std::to_string(info.index);
});

// Objects that come to life while the frame runs join the next frame: no onUpdate
// before their onStart, and onStart right before the first onUpdate.
class LifecycleInFrame : public testing_support::ProbeTest {};

TEST_F(LifecycleInFrame, AnObjectActivatedDuringUpdateStartsOnTheNextFrame) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(withObjects(R"(
      {"name": "Boss", "components": [{"type": "Probe"}]},
      {"name": "Late", "active": false, "components": [{"type": "Probe"}]})")));
  auto& boss = componentAt(w.world(), "Boss");
  boss.whenUpdated = [&](Probe& self) {
    // The count already includes the running update, so 1 means Boss's first. The check keeps the
    // activation to a single frame.
    if (self.updates == 1) objectAt(w.world(), "Late").setActive(true);
  };
  w.stepFrames(1);
  mark();
  // Late.onStart comes before Boss.onUpdate because a frame runs the pending starts before any
  // update.
  w.stepFrames(1);
  EXPECT_EQ(journal(), (Lines{"Boss.onCreate", "Boss.onEnable", "Boss.onStart", "Boss.onUpdate", "Late.onCreate",
                              "Late.onEnable", "--", "Late.onStart", "Boss.onUpdate", "Late.onUpdate"}));
}

TEST_F(LifecycleInFrame, AComponentDisabledByAnEarlierOneMissesThatFrame) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(withObjects(R"(
      {"name": "First", "components": [{"type": "Probe"}]},
      {"name": "Second", "components": [{"type": "Probe"}]})")));
  // Gets onStart out of the way for both, so the frame under test holds updates only.
  w.stepFrames(1);
  auto& second = componentAt(w.world(), "Second");
  // Runs inside First's onUpdate, before Second's turn. Second.onDisable is logged at once and its
  // onUpdate is skipped in the same frame.
  componentAt(w.world(), "First").whenUpdated = [&](Probe&) { second.setEnabled(false); };
  journal().clear();
  w.stepFrames(1);
  EXPECT_EQ(journal(), (Lines{"First.onUpdate", "Second.onDisable"}));
}

TEST_F(LifecycleInFrame, AComponentAddedAtRunTimeIsCreatedAtOnceOnAnActiveObject) {
  TestWorld w;
  auto& live = w->createObject("Live");
  auto& sleeping = w->createObject("Sleeping");
  // Must come before the component is added; on an active object addComponent would run onCreate
  // and onEnable immediately.
  sleeping.setActive(false);
  live.addComponent<Probe>();
  sleeping.addComponent<Probe>();
  EXPECT_EQ(journal(), (Lines{"Live.onCreate", "Live.onEnable"}));
  sleeping.setActive(true);
  w.stepFrames(1);
  // The journal was not cleared, so the first two lines are those checked above. Sleeping's probe
  // was created only by setActive(true).
  EXPECT_EQ(journal(), (Lines{"Live.onCreate", "Live.onEnable", "Sleeping.onCreate", "Sleeping.onEnable",
                              "Live.onStart", "Sleeping.onStart", "Live.onUpdate", "Sleeping.onUpdate"}));
}

TEST_F(LifecycleInFrame, AnExceptionInAHookIsOneErrorLineAndTheFrameGoesOn) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(withObjects(R"(
      {"name": "Faulty", "components": [{"type": "Probe"}]},
      {"name": "Fine", "components": [{"type": "Probe"}]})")));
  componentAt(w.world(), "Faulty").whenUpdated = [](Probe&) { throw std::runtime_error("boom"); };
  // Set up after the load and just before the frame, so the captured errors are those of this one
  // frame.
  hv::LogCapture log;
  w.stepFrames(1);
  ASSERT_EQ(log.errors().size(), 1u);
  // The line must name the component type, the hook, the object and the exception's text, enough
  // to find the faulty script.
  EXPECT_NE(log.errors()[0].find("Probe.onUpdate on 'Faulty' failed: boom"), std::string::npos) << log.errors()[0];
  // Fine comes after Faulty in the scene, so its count of 1 shows that the exception didn't end
  // the update pass.
  EXPECT_EQ(componentAt(w.world(), "Fine").updates, 1);
}

TEST_F(LifecycleInFrame, TearingTheWorldDownTakesEveryObjectDownInOrder) {
  {
    TestWorld w;
    ASSERT_TRUE(w.loadText(withObjects(R"(
        {"name": "Here", "components": [{"type": "Probe"}]},
        {"name": "Kept", "components": [{"type": "Probe"}]},
        {"name": "Never", "active": false, "components": [{"type": "Probe"}]})")));
    // Being kept across loads doesn't exempt an object from the end of the world itself: Kept is
    // taken down too, after Here.
    w->keepAcrossLoads(objectAt(w.world(), "Kept"));
    // Drops the lines from the load, leaving those the world's destructor adds when the block
    // ends.
    journal().clear();
  }
  // Here gets both of its hooks before Kept gets its first. Never was not created and so leaves no
  // line.
  EXPECT_EQ(journal(), (Lines{"Here.onDisable", "Here.onDestroy", "Kept.onDisable", "Kept.onDestroy"}));
}

}  // namespace
