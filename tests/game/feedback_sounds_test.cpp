// The count-up's curve and the rule that a one-shot starts only when it would be heard.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/audio/audio_source.h"
#include "game/level/feedback_sounds.h"
#include "game/shell/shell.h"
#include "support/test_world.h"

using harvona::CoinCountUp;
using testing_support::TestWorld;

namespace {

// The rows fit reward * (1 - (1 - t)^2), cut to a whole number. At half time that is 1000 * 0.75 =
// 750, and at 0.999 it is 999.999, shown as 999. A negative time shows 0. A duration of zero, or
// NaN in either time, shows the full reward, so the player is never left with a wrong sum.
TEST(CoinCountUp, CountsUpQuicklyAtFirstAndEndsExactlyOnTheReward) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int reward;
    float elapsed, seconds;
    int shown;
  } cases[] = {
      {1000, 0.0f, 1.0f, 0},       {1000, 0.5f, 1.0f, 750},  // eased: three quarters at half time
      {1000, 0.999f, 1.0f, 999},   {1000, 1.0f, 1.0f, 1000}, {1000, 7.0f, 1.0f, 1000},
      {9999999, 0.5f, 1.0f, 7499999}, {0, 0.5f, 1.0f, 0},    {500, -1.0f, 1.0f, 0},
      {500, 0.1f, 0.0f, 500},      {500, 0.1f, nan, 500},    {500, nan, 1.0f, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.reward << " at " << c.elapsed << " of " << c.seconds);
    EXPECT_EQ(CoinCountUp::shownAt(c.reward, c.elapsed, c.seconds), c.shown);
  }
  int last = 0;
  // Walks through one second in steps of a sixtieth and requires that the shown number never
  // drops.
  for (float t = 0.0f; t <= 1.0f; t += 1.0f / 60) {
    const int v = CoinCountUp::shownAt(1700, t, 1.0f);
    EXPECT_GE(v, last);
    last = v;
  }
}

// A listener volume of 0 wins over ignoreListenerPause: a source may play through the pause but
// not through sound being off. The play count is checked beside the return value, so claiming a
// start without playing, or the reverse, fails.
TEST(PlayIfHeard, StartsOnlyWhatWouldBeHeard) {
  struct Case {
    const char* what;
    float listenerVolume;
    bool pause, ignorePause, mute, enabled;
    bool starts;
  } cases[] = {
      {"heard", 1.0f, false, false, false, true, true},
      {"sound turned off", 0.0f, false, false, false, true, false},
      {"sound off, through the pause", 0.0f, true, true, false, true, false},
      {"held by the pause", 1.0f, true, false, false, true, false},
      {"through the pause", 0.4f, true, true, false, true, true},
      {"muted", 1.0f, false, false, true, true, false},
      {"disabled", 1.0f, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The volume and the pause belong to the world's listener, so each row gets its own world.
    TestWorld w;
    auto& a = w->createObject("Jingle").addComponent<hv::AudioSource>();
    a.clip = "win";
    a.ignoreListenerPause = c.ignorePause;
    a.mute = c.mute;
    a.setEnabled(c.enabled);
    w->listener.volume = c.listenerVolume;
    w->listener.pause = c.pause;
    EXPECT_EQ(harvona::playIfHeard(&a), c.starts);
    EXPECT_EQ(a.playCount(), c.starts ? 1 : 0);
  }
  // A missing source is a valid argument and simply counts as not started.
  EXPECT_FALSE(harvona::playIfHeard(nullptr));
}

}  // namespace
