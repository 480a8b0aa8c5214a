// The checkpoint chain: lives per tractor, the respawn anchor, checkpoints that
// count once, the last life, the heart hiding, the reset button, the markers.
#include <gtest/gtest.h>

#include <optional>

#include <glm/gtc/epsilon.hpp>

#include "engine/anim/animation.h"
#include "engine/anim/animation_controller.h"
#include "engine/core/log.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "game/level/checkpoints.h"
#include "game/level/direction_arrow.h"
#include "game/shell/pref_keys.h"
#include "support/test_world.h"

using harvona::DirectionArrow;
using harvona::forReSpawn;
using testing_support::TestWorld;

namespace {

// Compares component by component, so each axis has to agree within eps on its own. The default of
// 1e-3 is a millimetre when the vectors are positions in metres.
bool near(glm::vec3 a, glm::vec3 b, float eps = 1e-3f) { return glm::all(glm::epsilonEqual(a, b, eps)); }

// The same rotation: both axes that define it point the same way.
bool sameRotation(const hv::Transform& a, const hv::Transform& b) {
  // Forward and up together fix the third axis, so no separate check of right is needed. Comparing
  // directions also avoids Euler angles, where different triples can describe the same rotation.
  return near(a.forward(), b.forward(), 1e-4f) && near(a.up(), b.up(), 1e-4f);
}

// The defaults describe a level with a controller, no arrow and three hearts. Tests name just the
// members they change with designated initializers, which must follow the declaration order here.
struct SceneOptions {
  bool withController = true;  // the level controller with its fade image
  bool withArrow = false;
  int sceneHearts = 3;  // numberOfHearts as the scene content sets it
};

// A level reduced to what the chain touches: the tractor (tagged "Player", with a
// body and two boxes side by side, so both reach a volume in the same step), the anchor, the HUD pieces, a checkpoint, a respawn
// volume and a marker, far enough apart not to touch.
std::string levelScene(const SceneOptions& o = {}) {
  // Collects three JSON fragments in one loop: the heart objects, and the two path lists that the
  // forReSpawn component receives. They share one index, so slot i in either list refers to Heart
  // i.
  std::string hearts, heartPaths, redPaths;
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i);
    // The comma goes before each element except the first, which keeps the array valid JSON.
    // Hearts start inactive and their red animations disabled, so a shown slot or a running
    // animation in a test must come from the chain itself.
    hearts += std::string(i ? "," : "") + R"({"name": "Heart)" + n +
              R"(", "active": false, "children": [{"name": "Red", "components": [
                {"type": "Animation", "enabled": false, "clip": {"length": 0.5}}]}]})";
    heartPaths += std::string(i ? "," : "") + "\"Canvas/Hearts/Heart" + n + "\"";
    redPaths += std::string(i ? "," : "") + "\"Canvas/Hearts/Heart" + n + "/Red\"";
  }
  // Count 7 and arrowCount 4 are deliberately not zero: a test that reads 0 after loading then
  // proves the component resets them. The anchor's 30 degree turn likewise differs from the
  // tractor's start, so a respawn that skipped the rotation would show.
  std::string s = R"({"objects": [
    {"name": "Canvas", "children": [
      {"name": "Fade", "active": false, "components": [{"type": "AnimationController", "states": [
        {"name": "Play", "default": true, "clip": {"length": 1, "tracks": [
          {"property": "scale", "keys": [[0, [1, 1, 1]], [1, [3, 3, 3]]]}]}}]}]},
      {"name": "ResetButton", "active": false},
      {"name": "LvlFail", "active": false},
      {"name": "Hearts", "children": [)" + hearts + R"(]}
    ]},
    {"name": "Anchor", "position": [0, 0.5, -10], "rotation": [0, 30, 0]},
    {"name": "Tractor", "tag": "Player", "position": [0, 0.5, 0], "children": [
      {"name": "Left", "position": [-0.5, 0, 0], "components": [{"type": "BoxCollider", "size": [1, 1, 3]}]},
      {"name": "Right", "position": [0.5, 0, 0], "components": [{"type": "BoxCollider", "size": [1, 1, 3]}]}],
     "components": [
      {"type": "Body", "useGravity": false},
      {"type": "forReSpawn", "resetButton": "Canvas/ResetButton", "empty": "Anchor", "lvlFail": "Canvas/LvlFail",
       "numberOfHearts": )" + std::to_string(o.sceneHearts) + R"(, "count": 7, "arrowCount": 4,
       "hearts": [)" + heartPaths + R"(], "redHearts": [)" + redPaths + R"(]}]},
    {"name": "CP1", "tag": "CheckPoint", "position": [0, 0.5, 20], "rotation": [0, 0, 0], "components": [
      {"type": "BoxCollider", "isTrigger": true, "size": [8, 4, 1]}]},
    {"name": "CP2", "tag": "CheckPoint", "position": [60, 0.5, 20], "components": [
      {"type": "BoxCollider", "isTrigger": true, "size": [8, 4, 1]}]},
    {"name": "Pit", "tag": "respawn", "position": [-60, 0, 0], "components": [
      {"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 4]}]},
    {"name": "Marker", "tag": "yellowicon", "position": [-60, 0, 60], "components": [
      {"type": "BoxCollider", "isTrigger": true}]})";
  // The optional objects are appended inside the still open objects array, each bringing its own
  // leading comma. The array and the outer brace are closed only after both.
  if (o.withController)
    s += R"(, {"name": "Level", "components": [{"type": "UIScript", "fade_image": "Canvas/Fade"}]})";
  if (o.withArrow)
    s += R"(, {"name": "Arrow", "components": [{"type": "DirectionArrow"}]})";
  s += "]}";
  return s;
}

// Shorthand over one loaded scene. It keeps only a reference to the world and looks objects up by
// path on each call, so it must not outlive the world. Contacts made through enter call the
// trigger handler directly: no time passes and no overlap is needed, so the tractor's position is
// whatever the test last set.
class Chain {
public:
  explicit Chain(TestWorld& w) : w_(w) {}
  hv::SceneObject& obj(const char* path) {
    hv::SceneObject* o = w_->findPath(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }
  forReSpawn& chain() { return *obj("Tractor").getComponent<forReSpawn>(); }
  hv::Transform& tractor() { return obj("Tractor").transform(); }
  hv::Body& body() { return *obj("Tractor").getComponent<hv::Body>(); }
  // What the physics step does when the tractor enters a volume.
  void enter(const char* volume) { chain().onTriggerEnter(*obj(volume).getComponent<hv::Collider>()); }
  // Heart is the slot's outer object, shown or hidden according to the tractor's lives. Its child
  // Red is switched separately when a life is lost, and activeSelf reads each one's own flag,
  // regardless of the parent.
  hv::SceneObject& heart(int i) { return obj(("Canvas/Hearts/Heart" + std::to_string(i)).c_str()); }
  hv::SceneObject& red(int i) { return obj(("Canvas/Hearts/Heart" + std::to_string(i) + "/Red").c_str()); }
  bool failed() { return obj("Canvas/LvlFail").activeSelf(); }

private:
  TestWorld& w_;
};

// ---------------------------------------------------------------- lives

struct LivesCase {
  // Lives and slotsShown are separate because they differ for an unknown vehicle: number 7 keeps
  // the scene's three lives but shows no heart slot.
  const char* name;
  std::optional<int> vehicle;  // "SelectedVehicle"; none: the key is absent
  int lives;
  int slotsShown;
};
// Found by googletest through argument-dependent lookup, so a failing case is reported by its name
// instead of its raw bytes.
void PrintTo(const LivesCase& c, std::ostream* os) { *os << c.name; }

class LivesPerTractor : public ::testing::TestWithParam<LivesCase> {};

// Plays each tractor down to its last life. With vehicle 1 the count goes 3, 2, 1, 0, and the fail
// panel may appear only with the third respawn.
TEST_P(LivesPerTractor, HeartsShownAndTheRespawnThatFails) {
  const LivesCase& c = GetParam();
  TestWorld w;
  // The vehicle must be stored before the scene loads, because the life count and the visible
  // slots are already expected right after loading.
  if (c.vehicle) w->prefs().setInt(harvona::keys::kSelectedVehicle, *c.vehicle);
  ASSERT_TRUE(w.loadText(levelScene({.withController = false, .sceneHearts = 3})));
  Chain t(w);
  EXPECT_EQ(forReSpawn::instance(), &t.chain());
  EXPECT_EQ(t.chain().count, 0);
  EXPECT_EQ(t.chain().arrowCount, 0);
  EXPECT_EQ(t.chain().numberOfHearts, c.lives);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(t.heart(i).activeSelf(), i < c.slotsShown) << "slot " << i;

  for (int respawn = 1; respawn <= c.lives; ++respawn) {
    ASSERT_FALSE(t.failed()) << "before respawn " << respawn;
    t.enter("Pit");
    EXPECT_EQ(t.chain().numberOfHearts, c.lives - respawn);
    if (respawn < c.lives) {
      EXPECT_FALSE(t.failed()) << "respawn " << respawn;
      EXPECT_EQ(w->time.timeScale, 1.0f) << "respawn " << respawn;
      // Waits past the one second after which the heart is hidden, so no scheduled call from this
      // respawn is still pending at the next one. The last respawn skips the wait because time is
      // stopped by then.
      w.stepSeconds(1.2);
    }
  }
  EXPECT_TRUE(t.failed());
  EXPECT_EQ(w->time.timeScale, 0.0f);
}

// For vehicles 0 to 3 the lives are the vehicle number plus two, so 0 gives 2 and 3 gives 5. An
// absent key behaves like vehicle 0. Since the scene sets three hearts, the cases with 2, 4 and 5
// also show that the tractor overrides the scene.
INSTANTIATE_TEST_SUITE_P(Table, LivesPerTractor,
                         ::testing::Values(LivesCase{"NoKey", std::nullopt, 2, 2}, LivesCase{"Tractor0", 0, 2, 2},
                                           LivesCase{"Tractor1", 1, 3, 3}, LivesCase{"Tractor2", 2, 4, 4},
                                           LivesCase{"Tractor3", 3, 5, 5},
                                           // Outside 0..3 the scene's value stands and no slot is shown.
                                           LivesCase{"Tractor7", 7, 3, 0}, LivesCase{"Negative", -1, 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- anchor and checkpoints

TEST(Respawn, BeforeAnyCheckpointPutsTheVehicleAtTheAnchorsScenePoseAndCostsALife) {
  TestWorld w;
  w->prefs().setInt(harvona::keys::kSelectedVehicle, 1);
  ASSERT_TRUE(w.loadText(levelScene({.withController = false})));
  Chain t(w);
  // The tractor gets a position and a roll that match nothing at the anchor, so the pose found
  // after the respawn can only have been copied from there.
  t.tractor().setPosition({-60, 0, 0});
  t.tractor().setEulerAngles({0, 200, 10});
  t.enter("Pit");
  EXPECT_TRUE(near(t.tractor().position(), {0, 0.5f, -10}));
  EXPECT_TRUE(sameRotation(t.tractor(), t.obj("Anchor").transform()));
  // Angles are read back in degrees after a conversion from the stored rotation, hence the wider
  // tolerance than for the axis vectors.
  EXPECT_TRUE(near(t.tractor().eulerAngles(), {0, 30, 0}, 1e-2f));
  EXPECT_EQ(t.chain().numberOfHearts, 2);
  EXPECT_EQ(t.chain().arrowCount, 0);
  EXPECT_FALSE(t.obj("Canvas/ResetButton").activeSelf());
  // The heart index is the count after the deduction: three lives become two, so slot 2 starts its
  // animation and slot 1 stays still.
  EXPECT_TRUE(t.red(2).getComponent<hv::Animation>()->enabled());  // the slot of the life just lost
  EXPECT_FALSE(t.red(1).getComponent<hv::Animation>()->enabled());
}

TEST(Checkpoint, RecordsTheVehiclesPoseAtContactAndRestoresItsRotation) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(levelScene({.withController = false})));
  Chain t(w);
  // Touching the checkpoint sideways and a little tilted, off its centre.
  t.tractor().setPosition({3, 0.7f, 19.5f});
  // Yaw and tilt both differ from the checkpoint's own unrotated pose, and the position is off its
  // centre. This tells apart an anchor that copies the tractor from one that copies the
  // checkpoint.
  t.tractor().setEulerAngles({0, 90, 8});
  // Taken before the contact, as the tractor is turned again further down and these directions are
  // the reference for the restored rotation.
  const glm::vec3 contactForward = t.tractor().forward(), contactUp = t.tractor().up();
  t.enter("CP1");
  hv::Transform& anchor = t.obj("Anchor").transform();
  EXPECT_TRUE(near(anchor.position(), {3, 0.7f, 19.5f}));
  EXPECT_FALSE(near(anchor.position(), t.obj("CP1").transform().position()));
  EXPECT_TRUE(sameRotation(anchor, t.tractor()));
  EXPECT_EQ(t.chain().arrowCount, 1);
  EXPECT_TRUE(t.obj("Canvas/ResetButton").activeSelf());
  // The checkpoint switches its own collider off on contact, which is what keeps it from counting
  // again when the tractor passes a second time.
  EXPECT_FALSE(t.obj("CP1").getComponent<hv::Collider>()->enabled());

  // Driven on, turned round, then into the pit: back with the contact rotation.
  t.tractor().setPosition({-60, 0, 0});
  t.tractor().setEulerAngles({0, 0, 0});
  t.enter("Pit");
  EXPECT_TRUE(near(t.tractor().position(), {3, 0.7f, 19.5f}));
  EXPECT_TRUE(near(t.tractor().forward(), contactForward, 1e-4f));
  EXPECT_TRUE(near(t.tractor().up(), contactUp, 1e-4f));
}

TEST(Checkpoint, RewindsAndShowsTheFadeImageAndClearsTheArrowsFlag) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(levelScene({.withController = true, .withArrow = true})));
  Chain t(w);
  hv::SceneObject& fade = t.obj("Canvas/Fade");
  auto* fadeAnim = fade.getComponent<hv::AnimationController>();
  ASSERT_FALSE(fade.activeSelf());  // the controller hides it at creation
  ASSERT_NE(DirectionArrow::instance(), nullptr);

  // Set by hand so that the clearing done by the checkpoint is visible; a flag that was false
  // already would prove nothing.
  DirectionArrow::instance()->once = true;
  t.enter("CP1");
  EXPECT_TRUE(fade.activeSelf());
  EXPECT_FALSE(DirectionArrow::instance()->once);
  // Half of the one second clip, in which the scale grows from 1 to 3, so about 2 is expected. The
  // bounds below are loose and only establish that the animation has really moved before it is
  // rewound.
  w.stepSeconds(0.5);
  ASSERT_GT(fadeAnim->stateTime(), 0.3f);
  ASSERT_GT(fade.transform().localScale().x, 1.5f);

  // The next checkpoint plays it again from the start.
  DirectionArrow::instance()->once = true;
  t.enter("CP2");
  // No step lies between the contact and these checks. The rewind must therefore both reset the
  // state time and write the first key's scale back to the object within the same call.
  EXPECT_FLOAT_EQ(fadeAnim->stateTime(), 0.0f);
  EXPECT_TRUE(near(fade.transform().localScale(), {1, 1, 1}));
  EXPECT_TRUE(fade.activeSelf());
  EXPECT_FALSE(DirectionArrow::instance()->once);
  EXPECT_EQ(t.chain().arrowCount, 2);
}

TEST(Checkpoint, ALevelWithoutArrowOrControllerStillKeepsItsChain) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(levelScene({.withController = false, .withArrow = false})));
  Chain t(w);
  // The static instance must be empty in a world without an arrow, even if an earlier test in the
  // same process created one.
  ASSERT_EQ(DirectionArrow::instance(), nullptr);
  t.enter("CP1");
  EXPECT_EQ(t.chain().arrowCount, 1);
  EXPECT_TRUE(t.obj("Canvas/ResetButton").activeSelf());
  // The scene has no UIScript to hand over the fade image, so the image keeps its authored
  // inactive state while the anchor, the count and the reset button still work.
  EXPECT_FALSE(t.obj("Canvas/Fade").activeSelf());
}

// ---------------------------------------------------------------- through the physics step

TEST(CheckpointPhysics, DrivingThroughCountsOnceAndARespawnVolumeCostsALife) {
  TestWorld w;
  w->prefs().setInt(harvona::keys::kSelectedVehicle, 2);
  ASSERT_TRUE(w.loadText(levelScene({.withController = false})));
  Chain t(w);
  t.body().setVelocity({0, 0, 10});
  // At 10 m/s this covers about 25 m, which carries even the rear of the boxes beyond the volume,
  // whose far face lies at 20.5.
  w.stepSeconds(2.5);  // through CP1 at z = 20
  ASSERT_EQ(t.chain().arrowCount, 1);  // both boxes entered: counted once
  EXPECT_FALSE(t.obj("CP1").getComponent<hv::Collider>()->enabled());
  // The anchor holds where the tractor's box first reached the volume: its front
  // (1.5 m ahead of the centre) at the near face (0.5 m before the centre).
  const glm::vec3 anchorAfterFirst = t.obj("Anchor").transform().position();
  // The expected 18 is 20 minus 0.5 minus 1.5. The tolerance allows for the distance driven within
  // a physics step before the overlap is noticed.
  EXPECT_NEAR(anchorAfterFirst.z, 18.0f, 0.5f);
  EXPECT_NEAR(anchorAfterFirst.x, 0.0f, 1e-3f);

  // Back through the same checkpoint: nothing changes.
  t.body().setVelocity({0, 0, -10});
  w.stepSeconds(1.5);
  // Confirms that the tractor really went back through the volume, so the unchanged count below is
  // not just the result of stopping short.
  ASSERT_LT(t.tractor().position().z, 15.0f);
  EXPECT_EQ(t.chain().arrowCount, 1);
  EXPECT_TRUE(near(t.obj("Anchor").transform().position(), anchorAfterFirst));

  // Into the pit: put back at the anchor, one life gone, held still for a moment.
  t.body().setVelocity({0, 0, 0});
  // The pit reaches from z -2 to 2 and the tractor's front leads by 1.5 m, so from z 10 contact
  // comes after about 6.5 m, or 0.65 s. The respawn keeps the velocity, and the hold begins 0.2 s
  // later, so the tractor drifts about 2 m past the anchor, inside the 3 m allowed below.
  t.tractor().setPosition({-60, 0.5f, 10});
  t.body().setVelocity({0, 0, -10});
  w.stepSeconds(1.0);
  EXPECT_EQ(t.chain().numberOfHearts, 3);  // one life, though both boxes fell in
  EXPECT_NEAR(t.tractor().position().x, 0.0f, 1e-3f);
  EXPECT_LT(t.tractor().position().z, anchorAfterFirst.z);  // drifted on until held
  EXPECT_GT(t.tractor().position().z, anchorAfterFirst.z - 3.0f);
  EXPECT_TRUE(near(t.body().velocity(), {0, 0, 0}));  // released at rest
}

// ---------------------------------------------------------------- timing

TEST(Respawn, TheBodyIsHeldFromPointTwoToPointFourSecondsAndTheHeartGoesAfterOne) {
  TestWorld w;
  w->prefs().setInt(harvona::keys::kSelectedVehicle, 0);
  ASSERT_TRUE(w.loadText(levelScene({.withController = false})));
  Chain t(w);
  t.enter("Pit");
  // The hold is scheduled rather than applied at contact. The samples at 0.25 s and 0.5 s fall on
  // either side of the release at 0.4 s, and the one at 1.1 s comes just after the heart is
  // hidden.
  EXPECT_FALSE(t.body().isKinematic());
  w.stepSeconds(0.25);
  EXPECT_TRUE(t.body().isKinematic());
  w.stepSeconds(0.25);
  EXPECT_FALSE(t.body().isKinematic());
  EXPECT_TRUE(t.red(1).activeSelf());
  w.stepSeconds(0.6);
  EXPECT_FALSE(t.red(1).activeSelf());
  EXPECT_TRUE(t.red(0).activeSelf());
}

TEST(Respawn, TheLastLifeStopsTimeAtOnceAndTheScheduledCallsWait) {
  TestWorld w;
  w->prefs().setInt(harvona::keys::kSelectedVehicle, 0);
  ASSERT_TRUE(w.loadText(levelScene({.withController = false})));
  Chain t(w);
  t.enter("Pit");
  // Lets all three calls scheduled by the first respawn run out, so the ones found pending further
  // down belong to the last life.
  w.stepSeconds(1.5);
  t.tractor().setPosition({-60, 0, 0});
  // A sideways speed that would carry the tractor 9 m in the three seconds below if physics still
  // ran; the final position check depends on it.
  t.body().setVelocity({3, 0, 0});
  t.enter("Pit");
  // Same call: failed, time stopped, the vehicle at the anchor.
  EXPECT_TRUE(t.failed());
  EXPECT_EQ(w->time.timeScale, 0.0f);
  EXPECT_TRUE(near(t.tractor().position(), {0, 0.5f, -10}));

  // Scheduled calls count scaled time. With the scale at 0 these three seconds bring none of them
  // closer, so all three stay pending.
  w.stepSeconds(3.0);
  EXPECT_FALSE(t.body().isKinematic());  // forPlayerStop has not run
  EXPECT_TRUE(w->isInvoking(t.chain(), "forPlayerStop"));
  EXPECT_TRUE(w->isInvoking(t.chain(), "forPlayerPlay"));
  EXPECT_TRUE(w->isInvoking(t.chain(), "destroyRedHeart"));
  // The last heart does not wait for the stopped clock: no red heart beside "Out of lives".
  EXPECT_FALSE(t.red(0).activeSelf());
  EXPECT_TRUE(t.red(0).getComponent<hv::Animation>()->enabled());
  EXPECT_TRUE(near(t.tractor().position(), {0, 0.5f, -10}));  // physics stands still too
}

// The hiding call looks up the heart by the count at the moment it runs, not the one at the moment
// it was scheduled. Both calls here run with the count at 3, so both hide slot 3 and slot 4 is
// never hidden.
TEST(Respawn, TwoRespawnsWithinASecondHideTheLatestHeartTwice) {
  TestWorld w;
  w->prefs().setInt(harvona::keys::kSelectedVehicle, 3);
  ASSERT_TRUE(w.loadText(levelScene({.withController = false})));
  Chain t(w);
  t.enter("Pit");  // 5 -> 4
  w.stepSeconds(0.5);
  t.enter("Pit");  // 4 -> 3
  EXPECT_TRUE(t.red(4).getComponent<hv::Animation>()->enabled());
  EXPECT_TRUE(t.red(3).getComponent<hv::Animation>()->enabled());
  // This is 1.1 s after the first respawn and 0.6 s after the second, so exactly one of the two
  // hiding calls is due.
  w.stepSeconds(0.6);  // the first hiding call has run, with the count at 3
  EXPECT_FALSE(t.red(3).activeSelf());
  EXPECT_TRUE(t.red(4).activeSelf());
  // Passes the second call, due 1.5 s after the start. It finds slot 3 hidden already and changes
  // nothing else.
  w.stepSeconds(1.0);
  EXPECT_FALSE(t.red(3).activeSelf());
  EXPECT_TRUE(t.red(4).activeSelf());  // stays, with its animation on
  EXPECT_TRUE(t.red(4).getComponent<hv::Animation>()->enabled());
  EXPECT_TRUE(t.red(2).activeSelf());
}

TEST(ResetButton, MovesTheVehicleToTheAnchorAnyNumberOfTimesForFree) {
  TestWorld w;
  w->prefs().setInt(harvona::keys::kSelectedVehicle, 1);
  ASSERT_TRUE(w.loadText(levelScene({.withController = false})));
  Chain t(w);
  t.tractor().setPosition({2, 0.5f, 19});
  t.tractor().setEulerAngles({0, 45, 0});
  t.enter("CP1");
  // Each press starts from another place, x 0, 10, 20 and 30, and with the rotation cleared. Every
  // return must then come from the anchor, which the presses leave unchanged.
  for (int press = 0; press < 4; ++press) {
    t.tractor().setPosition({10.0f * press, 0.5f, 40});
    t.tractor().setEulerAngles({0, 0, 0});
    EXPECT_EQ(hv::callMethod(t.chain(), "resetPos", {}), "");  // as the button calls it
    EXPECT_TRUE(near(t.tractor().position(), {2, 0.5f, 19})) << press;
    EXPECT_TRUE(near(t.tractor().eulerAngles(), {0, 45, 0}, 1e-2f)) << press;
  }
  EXPECT_EQ(t.chain().numberOfHearts, 3);
  // Unlike a respawn, the reset schedules neither the hold nor the hiding of a heart. The wait
  // that follows covers both delays and checks that nothing happens late.
  EXPECT_FALSE(w->isInvoking(t.chain(), {}));
  w.stepSeconds(1.5);
  EXPECT_FALSE(t.body().isKinematic());
  EXPECT_FALSE(t.failed());
  EXPECT_TRUE(t.red(2).activeSelf());
}

TEST(Respawn, ScheduledMethodsAreCallableByName) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(levelScene({.withController = false})));
  Chain t(w);
  // The scheduler finds these methods by name, so a renamed or unregistered method would break the
  // timed respawn. Calling them directly checks each effect without waiting for its delay.
  EXPECT_EQ(hv::callMethod(t.chain(), "forPlayerStop", {}), "");
  EXPECT_TRUE(t.body().isKinematic());
  EXPECT_EQ(hv::callMethod(t.chain(), "forPlayerPlay", {}), "");
  EXPECT_FALSE(t.body().isKinematic());
  // The count is set by hand because the method uses it as the index: with one life left it hides
  // slot 1 and leaves slot 0, the remaining life.
  t.chain().numberOfHearts = 1;
  EXPECT_EQ(hv::callMethod(t.chain(), "destroyRedHeart", {}), "");
  EXPECT_FALSE(t.red(1).activeSelf());
  EXPECT_TRUE(t.red(0).activeSelf());
}

// ---------------------------------------------------------------- log lines and markers

TEST(ChainLog, WritesItsDiagnosticLinesExactly) {
  EXPECT_EQ(harvona::vectorText({0, 0.5f, -10}), "(0.00, 0.50, -10.00)");
  // Two decimals with rounding, so 1234.5678 becomes 1234.57. A small negative value that rounds
  // to zero is printed without its minus sign.
  EXPECT_EQ(harvona::vectorText({-1.254f, -0.001f, 1234.5678f}), "(-1.25, 0.00, 1234.57)");

  TestWorld w;
  ASSERT_TRUE(w.loadText(levelScene({.withController = false})));
  Chain t(w);
  t.tractor().setPosition({3, 0.5f, 19.25f});
  // Capturing starts after the scene has loaded, so messages from loading do not end up in the
  // compared list.
  hv::LogCapture log;
  t.enter("CP1");
  t.enter("Pit");
  t.enter("Marker");
  std::vector<std::string> texts;
  for (const auto& l : log.lines())
    if (l.severity == hv::Severity::Info) texts.push_back(l.text);
  // The first two lines show the anchor before and after the checkpoint moved it, so their order
  // matters. Spacing is compared too, including the trailing blanks.
  EXPECT_EQ(texts, (std::vector<std::string>{"(0.00, 0.50, -10.00)before Pos empty ",
                                             "(3.00, 0.50, 19.25)After Pos empty ", "0    Counter ",
                                             "i am destroying"}));
}

TEST(ChainMarker, AMarkerVolumeGoesHalfASecondAfterContact) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(levelScene({.withController = false})));
  Chain t(w);
  // A Ref reads as empty once its object is destroyed, which lets the test ask about the marker
  // afterwards; a plain pointer could not tell.
  hv::Ref<hv::SceneObject> marker = &t.obj("Marker");
  t.enter("Marker");
  // The samples at 0.45 s and 0.55 s enclose the half second delay.
  w.stepSeconds(0.45);
  EXPECT_TRUE(marker);
  w.stepSeconds(0.1);
  EXPECT_FALSE(marker);
  // A marker is neither a checkpoint nor a respawn volume: the arrow count stays at 0 and both
  // lives of the default tractor remain.
  EXPECT_EQ(t.chain().arrowCount, 0);
  EXPECT_EQ(t.chain().numberOfHearts, 2);
}

TEST(RemoveArrow, GoesAtOnceWhenThePlayersBodyTouchesIt) {
  TestWorld w;
  // Here the markers carry the component themselves. The Player tag sits on the object with the
  // body and not on Hull, so the check has to go from the touching collider to its body. Traffic
  // has a body too, but no tag.
  ASSERT_TRUE(w.loadText(R"({"objects": [
    {"name": "Tractor", "tag": "Player", "components": [{"type": "Body", "useGravity": false}], "children": [
      {"name": "Hull", "components": [{"type": "BoxCollider"}]}]},
    {"name": "Traffic", "position": [-20, 0, 0], "components": [{"type": "Body", "useGravity": false},
      {"type": "BoxCollider"}]},
    {"name": "MarkerA", "position": [20, 0, 0], "components": [{"type": "forRemoveArrow"},
      {"type": "BoxCollider", "isTrigger": true}]},
    {"name": "MarkerB", "position": [40, 0, 0], "components": [{"type": "forRemoveArrow"},
      {"type": "BoxCollider", "isTrigger": true}]}
  ]})"));
  hv::Ref<hv::SceneObject> a = w->findPath("MarkerA"), b = w->findPath("MarkerB");
  auto* remover = a->getComponent<harvona::forRemoveArrow>();
  // Something else touching it: stays.
  remover->onTriggerEnter(*w->findPath("Traffic")->getComponent<hv::Collider>());
  // One frame is given so that a removal requested by the contact would have taken effect; only
  // then does the surviving marker mean anything.
  w.stepFrames(1);
  EXPECT_TRUE(a);
  // The player's body, through a collider on a child of the tagged object: gone.
  remover->onTriggerEnter(*w->findPath("Tractor/Hull")->getComponent<hv::Collider>());
  w.stepFrames(1);
  EXPECT_FALSE(a);
  // The component removes its own object only, so the second marker with the same component stays.
  EXPECT_TRUE(b);
}

TEST(ChainInstance, ReadsEmptyOnceTheComponentIsGone) {
  TestWorld w;
  ASSERT_TRUE(w.loadText(levelScene({.withController = false})));
  ASSERT_NE(forReSpawn::instance(), nullptr);
  // Removing the tractor takes the chain component with it. The static instance must then be empty
  // instead of pointing at a destroyed component, since other code and later worlds read it too.
  w->destroy(*w->findPath("Tractor"));
  w.stepFrames(1);
  EXPECT_EQ(forReSpawn::instance(), nullptr);
}

}  // namespace
