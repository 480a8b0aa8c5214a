// The driving read-outs' wording and arithmetic: the life-lost note per count and
// the field's whole per cent at the edges where floats would round it wrongly.
#include <string>

#include <gtest/gtest.h>

#include "game/level/driving_hud.h"

namespace {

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

}  // namespace
