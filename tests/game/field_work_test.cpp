// Field work: the win at 99 % of the patches, reported once; what each implement
// does to a patch; crop areas and the progress bar; the implement buttons; and a
// real sweep of an implement over a row of patch triggers.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/epsilon.hpp>
#include <nlohmann/json.hpp>

#include "engine/anim/animation.h"
#include "engine/core/log.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/button.h"
#include "game/level/field_work.h"
#include "game/level/ui_script.h"
#include "game/level/vehicle_entry.h"
#include "game/shell/pref_keys.h"
#include "game/shell/shell.h"
#include "level_fixture.h"
#include "packages/vehicle/car_controller.h"
#include "support/test_world.h"

using harvona::BtnsController;
using harvona::FieldAreaProgress;
using harvona::General;
using harvona::Manager;
using harvona::PatchTrigger;
using harvona::UIScript;
using nlohmann::json;
using testing_support::TestWorld;

namespace {

bool near(glm::vec3 a, glm::vec3 b, float eps = 1e-4f) { return glm::all(glm::epsilonEqual(a, b, eps)); }

// The same world rotation: both axes that define it point the same way.
bool sameRotation(glm::quat a, glm::quat b) {
  // A quaternion and its negative describe the same rotation, so comparing components could fail
  // on equal rotations. Forward and up together fix the third axis as well.
  return near(a * glm::vec3(0, 0, 1), b * glm::vec3(0, 0, 1)) && near(a * glm::vec3(0, 1, 0), b * glm::vec3(0, 1, 0));
}

// The patch starts unworked: renderer off, collider on. Its plants have a disabled animation that
// would double their scale within 0.5 s, so growth can be read from the scale. The turn of 30
// degrees makes a later change of rotation visible.
json patchJson(const std::string& name, glm::vec3 pos, int plants) {
  json children = json::array();
  for (int i = 0; i < plants; ++i)
    children.push_back({{"name", "Plant" + std::to_string(i)},
                        {"components",
                         {{{"type", "Animation"},
                           {"enabled", false},
                           {"clip",
                            {{"length", 0.5},
                             {"tracks", {{{"property", "scale"}, {"keys", {{0, {1, 1, 1}}, {0.5, {2, 2, 2}}}}}}}}}}}}});
  return {{"name", name},
          {"position", {pos.x, pos.y, pos.z}},
          {"rotation", {0, 30, 0}},
          {"components",
           {{{"type", "BoxCollider"}, {"isTrigger", true}},
            {{"type", "PatchTrigger"}},
            {{"type", "MeshRenderer"},
             {"enabled", false},
             {"mesh", "plane"},
             {"material", {{"name", "Ploughed"}, {"color", {0.4, 0.25, 0.1, 1}}}}}}},
          {"children", children}};
}

// The level fixture (level controller, dialogs) plus a rotated field of two
// patches with five plant children each, the progress panel, and an implement
// far above the field whose tag a test sets.
json fieldScene() {
  // The field is turned by 45 degrees and its patches by 30 more, 75 in the world. Setting a patch
  // to 90 in local space would give 135 in the world, so the seeder test can tell the two apart.
  json scene = level_fixture::scene();
  auto& objects = scene["objects"];
  objects.push_back(
      {{"name", "Field"},
       {"rotation", {0, 45, 0}},
       {"components",
        {{{"type", "Manager"},
          {"SeederMat",
           {{"name", "Seeded"}, {"color", {0.3, 0.8, 0.2, 1}}, {"texture", "seeded"}, {"textureOffset", {0.5, 0}}}},
          {"pBar", "HUD/FieldProgress/Bar"}}}},
       {"children", {patchJson("Patch", {0, 0, 0}, 5), patchJson("Other", {10, 0, 0}, 5)}}});
  // The bar is a child of the panel, and the panel is what gets shown and hidden. It starts
  // inactive, so a test sees at once when an area shows it.
  objects.push_back(json::parse(R"({"name": "HUD", "children": [
      {"name": "FieldProgress", "active": false, "children": [
        {"name": "Bar", "components": [{"type": "Image", "filled": true, "fillAmount": 0}]}]}]})"));
  objects.push_back(
      json::parse(R"({"name": "Implement", "position": [0, 100, 0], "components": [{"type": "BoxCollider"}]})"));
  return scene;
}

// Common ground for the tests below: level 0 and vehicle 0 unless a test sets others before it
// calls load. Patches are mostly worked by calling their trigger handler, so the outcome does not
// depend on movement or physics steps.
class FieldWork : public ::testing::Test {
protected:
  void SetUp() override {
    General::CurrentLevel = 0;
    w->prefs().setInt(harvona::keys::kSelectedVehicle, 0);
  }
  void TearDown() override { General::CurrentLevel = 0; }

  // Fetches the level controller, on which the win is observed, so load has to come before
  // successReported. The ASSERTs leave only this helper when they fail.
  void load(const json& scene) {
    ASSERT_TRUE(w.loadText(scene.dump(), "GamePlay"));
    ui = UIScript::instance();
    ASSERT_NE(ui, nullptr);
  }
  hv::SceneObject& at(const std::string& path) {
    hv::SceneObject* o = w->findPath(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }
  // What the physics step does when `implement` enters the patch.
  void touch(hv::SceneObject& patch, hv::SceneObject& implement) {
    // This also reaches a patch whose collider is already disabled, so a second touch tests the
    // patch's own guard and not the physics filter.
    patch.getComponent<PatchTrigger>()->onTriggerEnter(*implement.getComponent<hv::Collider>());
  }
  // The win shows as a pending delayed call on the level controller. The answer is true only while
  // that call waits, and false again once the dialog has opened.
  bool successReported() { return ui->isInvoking("Dia_Success"); }
  int totalScore() { return w->prefs().getInt(harvona::keys::kTotalScore); }

  TestWorld w;
  UIScript* ui = nullptr;
};

// ---------------------------------------------------------------- the win

// A field of `n` patches built in code, lying apart so that nothing touches.
struct CodeField {
  // The manager must be added after the patches: it takes its list from the children that exist at
  // that moment, and the tests read the total right away. The bar is handed over afterwards.
  CodeField(hv::World& world, int n) {
    field = &world.createObject("Field");
    for (int i = 0; i < n; ++i) {
      auto& p = world.createObject("Patch" + std::to_string(i), field);
      p.transform().setLocalPosition({3.0f * static_cast<float>(i), 0, 0});
      p.addComponent<hv::BoxCollider>().setTrigger(true);
      p.addComponent<PatchTrigger>();
      p.addComponent<hv::MeshRenderer>().setEnabled(false);
      patches.push_back(&p);
    }
    auto& panel = world.createObject("FieldProgress");
    auto& bar = world.createObject("Bar", &panel);
    auto& image = bar.addComponent<hv::Image>();
    image.setFillAmount(0.0f);
    manager = &field->addComponent<Manager>();  // created after its children, as a loaded scene does
    manager->pBar = &image;
    implement = &world.createObject("Implement");
    // A plough is the plainest implement, as it leaves rotation, material and plants alone.
    implement->setTag("Plougher");
    implement->transform().setPosition({0, 100, 0});
    implement->addComponent<hv::BoxCollider>();
  }
  hv::SceneObject* field;
  std::vector<hv::SceneObject*> patches;
  Manager* manager;
  hv::SceneObject* implement;
};

struct ThresholdCase {
  int patches;
  // The smallest whole number that is not below 99 % of the patches: 7 patches need 6.93, so all
  // 7.
  int needed;
};
void PrintTo(const ThresholdCase& c, std::ostream* os) { *os << c.patches << " patches"; }

class FieldThreshold : public FieldWork, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(FieldThreshold, WonWhenTheNeededPatchIsWorkedNotBefore) {
  const ThresholdCase c = GetParam();
  load(level_fixture::scene());
  CodeField f(w.world(), c.patches);
  EXPECT_EQ(Manager::instance(), f.manager);
  EXPECT_EQ(f.manager->totalPatches, static_cast<float>(c.patches));
  ASSERT_EQ(f.manager->patches.size(), static_cast<size_t>(c.patches));
  for (int i = 0; i < c.patches; ++i) EXPECT_EQ(f.manager->patches[i].get(), f.patches[i]) << "child order " << i;

  // Works all but the deciding patch. With needed at 1 the loop does not run, and the check after
  // it covers a field on which nothing was done yet.
  for (int i = 0; i + 1 < c.needed; ++i) touch(*f.patches[i], *f.implement);
  w.stepFrames(2);
  EXPECT_FALSE(successReported()) << c.needed - 1 << " of " << c.patches;
  EXPECT_FALSE(f.manager->flag);

  // The count and the bar change within the touch itself, before a frame runs, while the win is
  // only looked for in a frame.
  touch(*f.patches[c.needed - 1], *f.implement);
  EXPECT_FLOAT_EQ(f.manager->patchesDone, static_cast<float>(c.needed));
  EXPECT_FLOAT_EQ(f.manager->pBar->fillAmount(), static_cast<float>(c.needed) / static_cast<float>(c.patches));
  w.stepFrames(1);  // the frame after the counting patch at the latest
  EXPECT_TRUE(successReported()) << c.needed << " of " << c.patches;
  EXPECT_TRUE(f.manager->flag);
}

INSTANTIATE_TEST_SUITE_P(Table, FieldThreshold,
                         ::testing::Values(ThresholdCase{100, 99},  // the 100th need not be worked
                                           ThresholdCase{50, 50},   // 49.5 needs the 50th
                                           ThresholdCase{200, 198}, ThresholdCase{7, 7}, ThresholdCase{1, 1}),
                         [](const auto& info) { return std::to_string(info.param.patches); });

// With no patches the condition is 0 of 0, which counts as done. Adding the manager reports
// nothing; the report comes with its first frame.
TEST_F(FieldWork, AnEmptyFieldWinsInItsFirstFrameAndTheWinIsReportedOnce) {
  load(level_fixture::scene());
  auto& field = w->createObject("Field");
  Manager& m = field.addComponent<Manager>();
  EXPECT_EQ(m.totalPatches, 0.0f);
  EXPECT_FALSE(successReported());
  w.stepFrames(1);
  EXPECT_TRUE(successReported());

  // The dialog stops time; with time running again a second report would open it
  // (and pay) once more.
  w.stepSeconds(1.1);
  ASSERT_EQ(w->time.timeScale, 0.0f);
  EXPECT_EQ(totalScore(), ui->score);
  // Three seconds are well beyond the delay after which the dialog opened above, so a second
  // report would have had time to pay the score again.
  w->time.timeScale = 1.0f;
  w.stepSeconds(3.0);
  EXPECT_EQ(totalScore(), ui->score);
  EXPECT_FALSE(successReported());
}

TEST_F(FieldWork, OnceReportedTheManagerNeverReportsAgain) {
  load(level_fixture::scene());
  CodeField f(w.world(), 4);
  for (int i = 0; i < 4; ++i) touch(*f.patches[i], *f.implement);
  w.stepFrames(1);
  ASSERT_TRUE(successReported());
  // Clears the pending call, so that successReported could only become true through a new report.
  // The manager's flag is what holds it back.
  ui->cancelInvoke();
  f.manager->patchesDone = 0.0f;  // even a count that fell back never reports again
  w.stepFrames(3);
  EXPECT_FALSE(successReported());
}

// ---------------------------------------------------------------- one patch, each implement

struct KindCase {
  // The tag alone decides what the implement does. An implement whose tag is not one of the four
  // known ones leaves the patch as it was.
  const char* tag;
  bool worked;
  bool turned;  // seeded: world rotation 0, 90, 0 and the seeded material
  bool plantsGrow;
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.tag; }

class ImplementKind : public FieldWork, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ImplementKind, WhatTheImplementLeavesOnThePatch) {
  const KindCase c = GetParam();
  load(fieldScene());
  hv::SceneObject& patch = at("Field/Patch");
  hv::SceneObject& implement = at("Implement");
  implement.setTag(c.tag);
  const glm::quat before = patch.transform().rotation();
  auto* look = patch.getComponent<hv::MeshRenderer>();
  // A copy and not a reference, since the renderer's material may be replaced by the touch.
  const hv::Material sceneLook = look->material;

  touch(patch, implement);

  // Working a patch turns its collider off, which is what stops the physics from reporting it
  // again, and its renderer on. One of the two patches done puts the bar at 0.5.
  EXPECT_EQ(patch.getComponent<hv::BoxCollider>()->enabled(), !c.worked);
  EXPECT_EQ(look->enabled(), c.worked);
  EXPECT_FLOAT_EQ(Manager::instance()->patchesDone, c.worked ? 1.0f : 0.0f);
  EXPECT_FLOAT_EQ(at("HUD/FieldProgress/Bar").getComponent<hv::Image>()->fillAmount(), c.worked ? 0.5f : 0.0f);
  if (c.turned) {
    // In world space, whatever the field's own rotation.
    EXPECT_TRUE(sameRotation(patch.transform().rotation(), hv::quatFromEuler({0, 90, 0})));
    EXPECT_EQ(look->material, Manager::instance()->SeederMat);
    EXPECT_EQ(look->material.name, "Seeded");
  } else {
    EXPECT_TRUE(sameRotation(patch.transform().rotation(), before));
    EXPECT_EQ(look->material, sceneLook);
  }
  // Twice the clip's length, so plants that grow have reached their final scale of 2 and the
  // others must still be at 1.
  w.stepSeconds(1.0);
  for (int i = 0; i < 5; ++i) {
    hv::SceneObject& plant = *patch.child(i);
    const bool grows = c.plantsGrow && i < 4;  // children 0..3 only
    EXPECT_EQ(plant.getComponent<hv::Animation>()->enabled(), grows) << "plant " << i;
    EXPECT_TRUE(near(plant.transform().localScale(), glm::vec3(grows ? 2.0f : 1.0f))) << "plant " << i;
  }
  // The other patch is untouched.
  EXPECT_TRUE(at("Field/Other").getComponent<hv::BoxCollider>()->enabled());
  EXPECT_FALSE(at("Field/Other").getComponent<hv::MeshRenderer>()->enabled());
}

INSTANTIATE_TEST_SUITE_P(Table, ImplementKind,
                         ::testing::Values(KindCase{"Plougher", true, false, false}, KindCase{"Seeder", true, true, false},
                                           KindCase{"Sprayer", true, false, true},
                                           KindCase{"Harvester", true, false, true},
                                           KindCase{"Player", false, false, false},
                                           KindCase{"plougher", false, false, false},  // tags compare exactly
                                           KindCase{"Untagged", false, false, false}),
                         [](const auto& info) { return std::string(info.param.tag); });

// The first implement settles the patch. The count stays at 1, the seeder can no longer turn or
// recolour it, and neither sprayer nor harvester starts the plants. The last pass repeats the
// plough itself.
TEST_F(FieldWork, AWorkedPatchIgnoresEveryImplementThatComesLater) {
  load(fieldScene());
  hv::SceneObject& patch = at("Field/Patch");
  hv::SceneObject& implement = at("Implement");
  const glm::quat before = patch.transform().rotation();
  implement.setTag("Plougher");
  touch(patch, implement);
  for (const char* later : {"Seeder", "Sprayer", "Harvester", "Plougher"}) {
    implement.setTag(later);
    touch(patch, implement);
  }
  EXPECT_FLOAT_EQ(Manager::instance()->patchesDone, 1.0f);
  EXPECT_TRUE(sameRotation(patch.transform().rotation(), before));
  EXPECT_EQ(patch.getComponent<hv::MeshRenderer>()->material.name, "Ploughed");
  EXPECT_FALSE(patch.child(0)->getComponent<hv::Animation>()->enabled());
}

// Erasing the field's components removes the manager and leaves the patches. The patch must still
// change its look, and the missing manager shows up as one logged error for the one touch.
TEST_F(FieldWork, WorkingAPatchWithoutAFieldManagerChangesItsLookAndLogsTheFault) {
  json scene = fieldScene();
  for (auto& o : scene["objects"])
    if (o["name"] == "Field") o.erase("components");
  load(scene);
  std::vector<std::string> errors;
  // The sink captures the local list by reference, so it has to be removed before the list goes
  // out of scope. It is taken off right after the touch, before anything is checked.
  const int sink = hv::Log::instance().addSink([&](const hv::LogLine& l) {
    if (l.severity == hv::Severity::Error) errors.push_back(l.text);
  });
  at("Implement").setTag("Seeder");
  touch(at("Field/Patch"), at("Implement"));
  hv::Log::instance().removeSink(sink);
  EXPECT_FALSE(at("Field/Patch").getComponent<hv::BoxCollider>()->enabled());
  EXPECT_TRUE(at("Field/Patch").getComponent<hv::MeshRenderer>()->enabled());
  EXPECT_EQ(errors.size(), 1u);
}

// ---------------------------------------------------------------- crop areas

struct AreaCase {
  // The levels run in groups of five, one crop per group: wheat from 0, sunflower from 5, corn
  // from 10, rice from 15 and cotton from 20.
  int level;
  const char* area;
  bool enterShows;
  bool exitHides;
};
void PrintTo(const AreaCase& c, std::ostream* os) { *os << "level " << c.level << " " << c.area; }

class CropArea : public FieldWork, public ::testing::WithParamInterface<AreaCase> {};

// The area is recognized by the name of its object, compared exactly. Leaving is less strict than
// entering: on a level where crop areas count, leaving any area hides the bar.
TEST_P(CropArea, EnteringShowsTheBarForTheLevelsCropLeavingHidesIt) {
  const AreaCase c = GetParam();
  json scene = fieldScene();
  scene["objects"].push_back({{"name", c.area},
                              {"position", {50, 0, 50}},
                              {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}}, {{"type", "FieldAreaProgress"}}}}});
  General::CurrentLevel = c.level;
  load(scene);
  hv::SceneObject& panel = at("HUD/FieldProgress");
  auto* area = at(c.area).getComponent<FieldAreaProgress>();
  auto& tractor = *at("Implement").getComponent<hv::Collider>();
  std::vector<std::string> info;
  // Listens only during the entry. The comparison below wants exactly one line, and wants it as
  // well for areas that show nothing.
  const int sink = hv::Log::instance().addSink([&](const hv::LogLine& l) {
    if (l.severity == hv::Severity::Info) info.push_back(l.text);
  });

  area->onTriggerEnter(tractor);
  hv::Log::instance().removeSink(sink);
  EXPECT_EQ(panel.activeSelf(), c.enterShows);
  EXPECT_EQ(info, std::vector<std::string>{std::string("Area : ") + c.area});

  // Shown by hand, so that the exit has something to hide even when the entry did not show it.
  panel.setActive(true);
  area->onTriggerExit(tractor);
  EXPECT_EQ(panel.activeSelf(), !c.exitHides);
}

// Test names must be unique and may hold only letters, digits and underscores. Joining area and
// level gives that, and WheatAREA_0 and wheatAREA_0 differ by case.
INSTANTIATE_TEST_SUITE_P(
    Table, CropArea,
    ::testing::Values(AreaCase{0, "WheatAREA", true, true}, AreaCase{3, "WheatAREA", true, true},
                      AreaCase{5, "SunflowerAREA", true, true}, AreaCase{8, "SunflowerAREA", true, true},
                      AreaCase{10, "CornAREA", true, true}, AreaCase{13, "CornAREA", true, true},
                      AreaCase{15, "RiceAREA", true, true}, AreaCase{18, "RiceAREA", true, true},
                      AreaCase{20, "CottonAREA", true, true}, AreaCase{23, "CottonAREA", true, true},
                      // Another crop's area: not shown, but leaving it still hides the bar.
                      AreaCase{5, "WheatAREA", false, true}, AreaCase{20, "RiceAREA", false, true},
                      AreaCase{0, "wheatAREA", false, true}, AreaCase{0, "Meadow", false, true},
                      // The fifth level of each group: crop areas change nothing.
                      AreaCase{4, "WheatAREA", false, false}, AreaCase{9, "SunflowerAREA", false, false},
                      AreaCase{14, "CornAREA", false, false}, AreaCase{19, "RiceAREA", false, false},
                      AreaCase{24, "CottonAREA", false, false}),
    [](const auto& info) { return std::string(info.param.area) + "_" + std::to_string(info.param.level); });

// The area keeps no count of what is inside. Each entry shows the bar and each exit hides it,
// whichever collider it was, so the bar can be hidden while part of the rig is still in. The area
// spans z 35 to 45, and the tractor's and trolley's boxes reach 0.5 either side of z and z - 3.
TEST_F(FieldWork, TheTrolleyLeavingTheAreaHidesTheBarWhileTheTractorIsStillIn) {
  json scene = fieldScene();
  scene["objects"].push_back({{"name", "WheatAREA"},
                              {"position", {0, 0, 40}},
                              {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {10, 4, 10}}},
                                              {{"type", "FieldAreaProgress"}}}}});
  // A kinematic tractor and its trolley, 3 m apart, driving through the area.
  scene["objects"].push_back({{"name", "Rig"},
                              {"position", {0, 1, 30}},
                              {"components", {{{"type", "Body"}, {"isKinematic", true}}}},
                              {"children",
                               {{{"name", "Tractor"}, {"components", {{{"type", "BoxCollider"}, {"size", {1, 1, 1}}}}}},
                                {{"name", "Trolley"},
                                 {"position", {0, 0, -3}},
                                 {"components", {{{"type", "BoxCollider"}, {"size", {1, 1, 1}}}}}}}}});
  load(scene);
  hv::SceneObject& panel = at("HUD/FieldProgress");
  hv::Transform& rig = at("Rig").transform();
  // Places the rig directly and steps three frames, so that the overlaps at the new place are
  // found and the enter and exit handlers have run.
  auto driveTo = [&](float z) {
    rig.setPosition({0, 1, z});
    w.stepFrames(3);
  };
  // The tractor covers z 36.5 to 37.5, inside the area, while the trolley at 33.5 to 34.5 is still
  // short of it.
  driveTo(37.0f);  // the tractor is in
  EXPECT_TRUE(panel.activeSelf());
  driveTo(40.0f);  // both are in
  EXPECT_TRUE(panel.activeSelf());
  // The trolley is still inside at z 42.5 to 43.5.
  driveTo(46.0f);  // the tractor is out at z 46 ± 0.5: hidden
  EXPECT_FALSE(panel.activeSelf());
  driveTo(40.0f);  // back in with both; only entries show it
  // Hidden by hand after the new entries, so that staying hidden at 44.8 shows that a collider
  // which merely remains inside does not bring the bar back.
  panel.setActive(false);
  driveTo(44.8f);  // the tractor (44.3..45.3) still touches; the trolley never left
  EXPECT_FALSE(panel.activeSelf());
  driveTo(42.0f);
  panel.setActive(true);
  driveTo(48.2f);  // the trolley (44.7..45.7) is in, the tractor left: hidden on the tractor's exit
  EXPECT_FALSE(panel.activeSelf());
  panel.setActive(true);
  driveTo(52.0f);  // the trolley leaves too
  EXPECT_FALSE(panel.activeSelf());
}

// ---------------------------------------------------------------- implement buttons

struct ButtonsCase {
  int vehicle;
  const char* tag;
  // Nought for an implement that has no effects to switch, such as the seeder.
  int effects;  // children switched: 0..effects-1
};
void PrintTo(const ButtonsCase& c, std::ostream* os) { *os << c.tag; }

class ImplementButtons : public FieldWork, public ::testing::WithParamInterface<ButtonsCase> {};

// Each machine has nine effects, one more than the largest number switched, so that the sprayer's
// ninth child can prove that the count is kept. The machines stand in the order of the vehicle
// numbers, because the selected vehicle is the index into the list.
json buttonsScene() {
  json scene = level_fixture::scene();
  const char* tags[] = {"Plougher", "Seeder", "Sprayer", "Harvester", "Untagged"};
  json machines = json::array(), machineObjs = json::array();
  for (int m = 0; m < 5; ++m) {
    json effects = json::array();
    for (int e = 0; e < 9; ++e) effects.push_back({{"name", "Effect" + std::to_string(e)}, {"active", false}});
    machineObjs.push_back({{"name", "Machine" + std::to_string(m)}, {"tag", tags[m]}, {"children", effects}});
    machines.push_back("Machines/Machine" + std::to_string(m));
  }
  // Both buttons call the same method. Whether a press lowers or raises follows from the
  // controller's own state and not from the button used.
  json toggle = {{{"target", "Controls"}, {"component", "BtnsController"}, {"method", "MachineUpDown"}}};
  scene["objects"].push_back({{"name", "Machines"}, {"children", machineObjs}});
  scene["objects"].push_back(
      {{"name", "Controls"},
       {"components",
        {{{"type", "BtnsController"}, {"btnUp", "Controls/BtnUp"}, {"btnDown", "Controls/BtnDown"}, {"machines", machines}}}},
       {"children",
        {{{"name", "BtnDown"}, {"components", {{{"type", "Button"}, {"onClick", toggle}}}}},
         {{"name", "BtnUp"}, {"active", false}, {"components", {{{"type", "Button"}, {"onClick", toggle}}}}}}}});
  return scene;
}

// One press lowers and the next raises. The buttons always show the opposite action, and only the
// machine of the selected vehicle has its effects switched.
TEST_P(ImplementButtons, EachPressSwapsTheButtonsAndSwitchesTheSelectedImplementsEffects) {
  const ButtonsCase c = GetParam();
  w->prefs().setInt(harvona::keys::kSelectedVehicle, c.vehicle);
  load(buttonsScene());
  auto* controls = at("Controls").getComponent<BtnsController>();
  auto effectsOn = [&](int machine) {
    std::vector<bool> on;
    for (int e = 0; e < 9; ++e) on.push_back(at("Machines/Machine" + std::to_string(machine)).child(e)->activeSelf());
    return on;
  };
  // While lowered, the first c.effects children are on and the rest off. While raised, all nine
  // are off.
  auto expected = [&](bool down) {
    std::vector<bool> on;
    for (int e = 0; e < 9; ++e) on.push_back(down && e < c.effects);
    return on;
  };

  ASSERT_TRUE(at("Controls/BtnDown").getComponent<hv::Button>()->click());  // lower
  EXPECT_TRUE(controls->machineDownStatus);
  EXPECT_FALSE(at("Controls/BtnDown").activeSelf());
  EXPECT_TRUE(at("Controls/BtnUp").activeSelf());
  EXPECT_EQ(effectsOn(c.vehicle), expected(true));
  for (int m = 0; m < 5; ++m) {
    if (m != c.vehicle) {
      EXPECT_EQ(effectsOn(m), std::vector<bool>(9, false)) << "machine " << m;
    }
  }

  ASSERT_TRUE(at("Controls/BtnUp").getComponent<hv::Button>()->click());  // raise
  EXPECT_FALSE(controls->machineDownStatus);
  EXPECT_TRUE(at("Controls/BtnDown").activeSelf());
  EXPECT_FALSE(at("Controls/BtnUp").activeSelf());
  EXPECT_EQ(effectsOn(c.vehicle), expected(false));
}

INSTANTIATE_TEST_SUITE_P(Table, ImplementButtons,
                         ::testing::Values(ButtonsCase{0, "Plougher", 3}, ButtonsCase{1, "Seeder", 0},
                                           ButtonsCase{2, "Sprayer", 8}, ButtonsCase{3, "Harvester", 3},
                                           ButtonsCase{4, "Untagged", 0}),
                         [](const auto& info) { return std::string(info.param.tag); });

// The implement hangs on its tractor: lowering it makes the tractor feel its drag.
TEST_F(FieldWork, TheButtonsLowerAndRaiseTheSelectedTractorsImplementDrag) {
  // The selected vehicle 0 picks the only entry of the machine list. That machine is a child of
  // the tractor, so the controller whose drag is switched is found on the machine's parent.
  w->prefs().setInt(harvona::keys::kSelectedVehicle, 0);
  json scene = level_fixture::scene();
  json toggle = {{{"target", "Controls"}, {"component", "BtnsController"}, {"method", "MachineUpDown"}}};
  scene["objects"].push_back(
      {{"name", "Tractor"},
       {"components", {{{"type", "Body"}, {"mass", 2000}, {"isKinematic", true}},
                       {{"type", "CarController"}, {"wheels", {"Tractor/Wheel"}}, {"bodyTemplate", "Tractor/Chassis"},
                        {"implementDrag", 1500}}}},
       {"children", {{{"name", "Chassis"}, {"components", {{{"type", "BoxCollider"}}}}},
                     {{"name", "Wheel"}},
                     {{"name", "Machine"}, {"tag", "Plougher"}}}}});
  scene["objects"].push_back(
      {{"name", "Controls"},
       {"components", {{{"type", "BtnsController"}, {"btnUp", "Controls/BtnUp"}, {"btnDown", "Controls/BtnDown"},
                        {"machines", {"Tractor/Machine"}}}}},
       {"children", {{{"name", "BtnDown"}, {"components", {{{"type", "Button"}, {"onClick", toggle}}}}},
                     {{"name", "BtnUp"}, {"active", false}, {"components", {{{"type", "Button"}, {"onClick", toggle}}}}}}}});
  load(scene);
  auto* car = at("Tractor").getComponent<hv::vehicle::CarController>();
  ASSERT_TRUE(car);
  // The implement starts raised. Each click changes the flag at once, with no frame stepped.
  EXPECT_FALSE(car->implementLowered);
  ASSERT_TRUE(at("Controls/BtnDown").getComponent<hv::Button>()->click());
  EXPECT_TRUE(car->implementLowered);
  ASSERT_TRUE(at("Controls/BtnUp").getComponent<hv::Button>()->click());
  EXPECT_FALSE(car->implementLowered);
}

// The effects can be switched without the buttons. The selection is read anew on each call:
// machine 0 is switched on, the selection moves to 2, and from then on only machine 2 is affected,
// although the scene was not loaded again.
TEST_F(FieldWork, EffectsSwitchByNameAndFollowTheSelectionAtTheMomentOfTheCall) {
  load(buttonsScene());
  auto* controls = at("Controls").getComponent<BtnsController>();
  auto on = [&](int machine, int effect) {
    return at("Machines/Machine" + std::to_string(machine)).child(effect)->activeSelf();
  };
  EXPECT_EQ(hv::callMethod(*controls, "EnableParticles", {}), "");
  EXPECT_TRUE(on(0, 2));
  w->prefs().setInt(harvona::keys::kSelectedVehicle, 2);
  // This goes to machine 2, whose effects were off already. Machine 0 therefore keeps its own on,
  // as nothing switches off the machine that was selected before.
  EXPECT_EQ(hv::callMethod(*controls, "DisableParticles", {}), "");
  EXPECT_TRUE(on(0, 2));  // the plough's effects stay as they were
  EXPECT_FALSE(on(2, 7));
  EXPECT_EQ(hv::callMethod(*controls, "EnableParticles", {}), "");
  EXPECT_TRUE(on(2, 7));
  EXPECT_FALSE(on(2, 8));
  // Neither method reads nor writes the up/down state.
  EXPECT_FALSE(controls->machineDownStatus);
  EXPECT_TRUE(at("Controls/BtnDown").activeSelf());
}

// Only while the farmer drives on a level with a field do the buttons show: on
// foot and on a haul they would cover the view for nothing.
TEST_F(FieldWork, WithOnlyWhileWorkingTheButtonsShowWhileAFieldTractorIsDriven) {
  // The option is set on the first component of Controls, which in buttonsScene is the
  // BtnsController.
  json scene = buttonsScene();
  for (auto& o : scene["objects"])
    if (o["name"] == "Controls") o["components"][0]["onlyWhileWorking"] = true;
  scene["objects"].push_back({{"name", "DoorTrigger"}});
  scene["objects"].push_back(
      {{"name", "Entry"},
       {"components",
        {{{"type", "TractorEntry"},
          {"tractorArr", {"Tractors/Tractor0", "Tractors/Tractor1", "Tractors/Tractor2", "Tractors/Tractor3"}}}}}});
  load(scene);
  // Steps a frame first, because visibility is settled in a frame and not by the event that
  // changed it. The pair reads as lower button, raise button.
  auto shown = [&] {
    w.stepFrames(1);
    return std::pair{at("Controls/BtnDown").activeSelf(), at("Controls/BtnUp").activeSelf()};
  };
  using Shown = std::pair<bool, bool>;
  EXPECT_EQ(shown(), Shown(false, false)) << "on foot, no field";
  CodeField f(w.world(), 10);
  EXPECT_EQ(shown(), Shown(false, false)) << "on foot by a field";
  // Puts the farmer behind the wheel. Driving and an active field are both needed, and the lines
  // before and after this one each take one of them away.
  harvona::TractorEntry::instance()->Step2();
  EXPECT_EQ(shown(), Shown(true, false)) << "driving by a field";
  ASSERT_TRUE(at("Controls/BtnDown").getComponent<hv::Button>()->click());
  EXPECT_EQ(shown(), Shown(false, true)) << "lowered";
  f.field->setActive(false);  // a haul's level: its field is not there
  EXPECT_EQ(shown(), Shown(false, false)) << "driving, no field";
  // Hiding both buttons must not reset the lowered state. When the field returns, the raise button
  // comes back and not the lower one.
  f.field->setActive(true);
  EXPECT_EQ(shown(), Shown(false, true)) << "the field back: still lowered";
}

// ---------------------------------------------------------------- the last patches

struct MarkCase {
  int patches;
  bool withMarker;
};
void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.patches << (c.withMarker ? " marked" : " unmarked"); }

class LastPatches : public FieldWork, public ::testing::WithParamInterface<MarkCase> {};

// Worked one by one, in order: from fewer than five left, every open patch carries
// one marker and no worked patch keeps one.
TEST_P(LastPatches, FewerThanFiveLeftEachOpenPatchCarriesAMarkerUntilItIsWorked) {
  const MarkCase c = GetParam();
  load(level_fixture::scene());
  // The template is inactive, while the markers are expected to be active in the scene, so the
  // manager has to switch on each copy it makes and leave the template as it is.
  hv::SceneObject& marker = w->createObject("Marker");
  marker.addComponent<hv::MeshRenderer>();
  marker.setActive(false);
  CodeField f(w.world(), c.patches);
  if (c.withMarker) f.manager->patchMarker = &marker;
  // Each round steps a frame, checks every patch and then works the next one. With 8 patches the
  // first four rounds, 8 down to 5 left, show no marker; with 4 left, patches 4 to 7 each get one.
  // With 100 patches the win is due at 99, yet the last open patch has to keep its marker.
  for (int worked = 0; worked < c.patches; ++worked) {
    w.stepFrames(1);
    const int left = c.patches - worked;
    SCOPED_TRACE(std::to_string(left) + " left");
    for (int i = 0; i < c.patches; ++i) {
      hv::SceneObject& patch = *f.patches[i];
      // The patches are worked in order, so those from index worked on are the open ones.
      const bool marked = c.withMarker && left < 5 && i >= worked;
      hv::SceneObject* m = f.manager->markerOn(patch);
      ASSERT_EQ(m != nullptr, marked) << "patch " << i;
      // These patches have no children of their own, so the child count exposes a second marker or
      // one left behind after the work.
      ASSERT_EQ(patch.childCount(), marked ? 1 : 0) << "patch " << i;
      if (m) {
        EXPECT_EQ(m->parent(), &patch);
        EXPECT_TRUE(m->activeInHierarchy());
        EXPECT_TRUE(m->getComponent<hv::MeshRenderer>());
      }
    }
    touch(*f.patches[worked], *f.implement);
  }
  // One more frame, so that the marker of the patch worked last is seen to be gone too.
  w.stepFrames(1);
  for (hv::SceneObject* p : f.patches) EXPECT_EQ(p->childCount(), 0) << "all worked: no marker stays";
  EXPECT_FALSE(marker.activeSelf()) << "the template stays hidden";
}

// 100 and 8 pass the limit on the way down, and 3 starts below it, so all its patches are marked
// from the first frame. The unmarked case has no template, and nothing may be created.
INSTANTIATE_TEST_SUITE_P(Table, LastPatches,
                         ::testing::Values(MarkCase{100, true}, MarkCase{8, true}, MarkCase{3, true},
                                           MarkCase{8, false}));

// ---------------------------------------------------------------- a real sweep

TEST_F(FieldWork, AnImplementDrivenAlongARowWorksEachPatchOfItOnce) {
  load(level_fixture::scene());
  // Two rows of ten 1 m patches; only the first lies on the implement's path.
  auto& field = w->createObject("Field");
  std::vector<hv::SceneObject*> rows[2];
  for (int r = 0; r < 2; ++r)
    for (int i = 0; i < 10; ++i) {
      auto& p = w->createObject("Patch", &field);
      p.transform().setPosition({static_cast<float>(i), 0, 3.0f * static_cast<float>(r)});
      auto& box = p.addComponent<hv::BoxCollider>();
      box.setTrigger(true);
      // Raises the box so that it covers y 0 to 1, with the blades passing at half its height.
      box.setCenter({0, 0.5f, 0});
      p.addComponent<PatchTrigger>();
      p.addComponent<hv::MeshRenderer>().setEnabled(false);
      rows[r].push_back(&p);
    }
  // Added after both rows, so that its total is 20 and the first row alone is only half the field.
  Manager& m = field.addComponent<Manager>();
  // A kinematic tractor whose implement is two blades side by side: both reach
  // each patch in the same step.
  auto& tractor = w->createObject("Tractor");
  // The blades reach 0.3 m ahead, to x -1.7, while the first patch begins at -0.5, so nothing
  // overlaps at the start.
  tractor.transform().setPosition({-2, 0.5f, 0});
  tractor.addComponent<hv::Body>().setKinematic(true);
  for (float z : {-0.2f, 0.2f}) {
    auto& blade = w->createObject("Blade", &tractor);
    blade.setTag("Plougher");
    blade.transform().setLocalPosition({0, 0, z});
    // The blades cover z -0.35 to -0.05 and 0.05 to 0.35. Both lie within the first row's 1 m
    // width and far from the second row at z 3.
    blade.addComponent<hv::BoxCollider>().setSize({0.6f, 0.4f, 0.3f});
  }

  // Each step is 0.1 m, a tenth of a patch, so none can be jumped over. The run ends at x 11, past
  // the last patch, which ends at 9.5.
  for (int step = 1; step <= 130; ++step) {  // 13 m at 6 m/s
    tractor.transform().setPosition({-2.0f + 0.1f * static_cast<float>(step), 0.5f, 0});
    w.stepFrames(1);
  }

  // Ten and not twenty, although two blades crossed each patch.
  EXPECT_FLOAT_EQ(m.patchesDone, 10.0f);
  for (int i = 0; i < 10; ++i) {
    EXPECT_FALSE(rows[0][i]->getComponent<hv::BoxCollider>()->enabled()) << "row 0 patch " << i;
    EXPECT_TRUE(rows[0][i]->getComponent<hv::MeshRenderer>()->enabled()) << "row 0 patch " << i;
    EXPECT_TRUE(rows[1][i]->getComponent<hv::BoxCollider>()->enabled()) << "row 1 patch " << i;
    EXPECT_FALSE(rows[1][i]->getComponent<hv::MeshRenderer>()->enabled()) << "row 1 patch " << i;
  }
  EXPECT_FALSE(m.flag);  // 10 of 20 is no win

  // Back along the second row: now the field is done.
  for (int step = 1; step <= 130; ++step) {
    // The way back starts at x 10.9 on the second row's line, so its patches are worked from the
    // last to the first. The order makes no difference to the count.
    tractor.transform().setPosition({11.0f - 0.1f * static_cast<float>(step), 0.5f, 3.0f});
    w.stepFrames(1);
  }
  EXPECT_FLOAT_EQ(m.patchesDone, 20.0f);
  EXPECT_TRUE(m.flag);
  EXPECT_TRUE(successReported());
}

}  // namespace
