// The driving read-outs' wording and arithmetic: the life-lost note per count and
// the field's whole per cent at the edges where floats would round it wrongly; and
// when the note shows and goes.
#include <string>

#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/ui/graphic.h"
#include "game/level/checkpoints.h"
#include "game/level/driving_hud.h"
#include "game/shell/pref_keys.h"
#include "support/test_world.h"

using harvona::forReSpawn;
using testing_support::TestWorld;

namespace {

// Only a count of one takes the singular, so 1, 2 and 4 cover both forms.
TEST(DrivingHudText, TheLifeLostNoteCountsTheLivesLeft) {
  const struct {
    int lives;
    const char* note;
  } cases[] = {
      {1, "Back to the last checkpoint \u2014 1 life left"},
      {2, "Back to the last checkpoint \u2014 2 lives left"},
      {4, "Back to the last checkpoint \u2014 4 lives left"},
  };
  for (const auto& c : cases) EXPECT_EQ(harvona::lifeLostMessage(c.lives), c.note) << c.lives;
}

// The result is rounded down: 2 of 3 gives 66 and 199 of 200 gives 99, where rounding to nearest
// would announce 100 with a patch still open. Plain truncation of a float ratio is not enough, as
// 29 of 100 would come out as 28. A total of 0 gives 0 and is not divided by.
TEST(DrivingHudText, TheFieldPercentIsWholeAndReachesAHundredOnlyWhenAllIsDone) {
  const struct {
    float done, total;
    int percent;
  } cases[] = {
      {0, 100, 0},   {42, 100, 42},  {99, 100, 99}, {100, 100, 100},
      {1, 3, 33},    {2, 3, 66},     {199, 200, 99}, {29, 100, 29},  // 0.29f * 100 is a hair under 29
      {0, 0, 0},     {5, 0, 0},      // no patches: nothing to show
      {120, 100, 100},               // never past the whole field
  };
  for (const auto& c : cases)
    EXPECT_EQ(harvona::fieldPercent(c.done, c.total), c.percent) << c.done << " of " << c.total;
}

// ---------------------------------------------------------------- the life-lost note

// The chain on a tractor with five heart slots, and the HUD with its note.
std::string noteScene(float seconds) {
  // Three comma-separated lists are built side by side: the heart objects, their paths and the
  // paths of their red children. The separator goes before every entry but the first, because JSON
  // allows no trailing comma.
  std::string hearts, heartPaths, redPaths;
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i), sep = i ? "," : "";
    hearts += sep + R"({"name": "Heart)" + n + R"(", "active": false, "children": [{"name": "Red"}]})";
    heartPaths += sep + "\"Hearts/Heart" + n + "\"";
    redPaths += sep + "\"Hearts/Heart" + n + "/Red\"";
  }
  return R"({"objects": [
    {"name": "Hearts", "children": [)" + hearts + R"(]},
    {"name": "Anchor"},
    {"name": "Fail", "active": false},
    {"name": "Pit", "tag": "respawn", "position": [50, 0, 0], "components": [{"type": "BoxCollider", "isTrigger": true}]},
    {"name": "Tractor", "components": [{"type": "forReSpawn", "empty": "Anchor", "lvlFail": "Fail",
      "hearts": [)" + heartPaths + R"(],
      "redHearts": [)" + redPaths + R"(]}]},
    {"name": "HUD", "components": [{"type": "DrivingHud", "lifeLost": "HUD/Note", "lifeLostText": "HUD/Note/Label",
      "lifeLostSeconds": )" + std::to_string(seconds) + R"(}], "children": [
      {"name": "Note", "active": false, "children": [{"name": "Label", "components": [{"type": "Text"}]}]}]}
  ]})";
}

// Vehicle 0 starts with two lives and vehicle 2 with four, so the constructor's argument picks the
// life count. It must be saved before the scene loads. ok carries the load result out, because
// ASSERT macros cannot be used in a constructor.
struct NoteRig {
  explicit NoteRig(int vehicle, float seconds = 3.0f) {
    w->prefs().setInt(harvona::keys::kSelectedVehicle, vehicle);
    ok = w.loadText(noteScene(seconds));
    // Lets the HUD run with the starting count before any test changes it, so that a later change
    // can be told as a gain or a loss.
    w.stepFrames(2);
  }
  hv::SceneObject& note() { return *w->findPath("HUD/Note"); }
  std::string text() { return w->findPath("HUD/Note/Label")->getComponent<hv::Text>()->text; }
  // Calls the chain's handler with the pit's collider, which is tagged respawn, and then runs one
  // frame in which the HUD can notice the lost life.
  void fall() {
    w->findPath("Tractor")->getComponent<forReSpawn>()->onTriggerEnter(
        *w->findPath("Pit")->getComponent<hv::Collider>());
    w.stepFrames(1);
  }
  TestWorld w;
  bool ok = false;
};

// Lives go 4, 5, 4. The fall brings back the starting count, so the note appears only if the HUD
// compares with the last count it saw and not with the one at the start.
TEST(LifeLostNote, ShowsOnALossNotOnAGain) {
  NoteRig r(2);  // four lives
  ASSERT_TRUE(r.ok);
  r.w->findPath("Tractor")->getComponent<forReSpawn>()->numberOfHearts = 5;
  r.w.stepFrames(1);
  EXPECT_FALSE(r.note().activeSelf()) << "a life more is no loss";
  r.fall();
  ASSERT_TRUE(r.note().activeSelf());
  EXPECT_EQ(r.text(), harvona::lifeLostMessage(4));
}

// The note lasts 3 s here. It is still up after 2.5 s and gone after 3.1 s, although game time
// stands still throughout.
TEST(LifeLostNote, GoesAfterItsSecondsOfRealTimeEvenWithTheClockStopped) {
  NoteRig r(1);
  ASSERT_TRUE(r.ok);
  r.fall();
  ASSERT_TRUE(r.note().activeSelf());
  r.w->time.timeScale = 0.0f;
  r.w.stepSeconds(2.5);
  EXPECT_TRUE(r.note().activeSelf());
  r.w.stepSeconds(0.6);
  EXPECT_FALSE(r.note().activeSelf());
}

TEST(LifeLostNote, NoNoteOverOutOfLivesNorOneGivenNoTime) {
  {
    NoteRig r(0);  // two lives
    ASSERT_TRUE(r.ok);
    r.fall();
    ASSERT_TRUE(r.note().activeSelf());
    // The first note has about 1.8 s left when the second fall takes the last life. It therefore
    // goes because of the fail screen and not because its time ran out.
    r.w.stepSeconds(1.2);
    r.fall();
    EXPECT_TRUE(r.w->findPath("Fail")->activeSelf());
    EXPECT_FALSE(r.note().activeSelf()) << "over Out of lives";
  }
  // A duration of zero means that no note is shown at all, not even for the frame of the loss.
  NoteRig r(1, 0.0f);
  ASSERT_TRUE(r.ok);
  r.fall();
  EXPECT_FALSE(r.note().activeSelf());
}

}  // namespace
