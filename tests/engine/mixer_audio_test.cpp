/*
 * Checks how audio sources drive SDL_mixer channels by comparing what the installed system reports
 * with what SDL_mixer itself says. A test builds a TestWorld, installs the mixer system into it
 * and makes sources with source(). The channel number from channelOf() is then handed to
 * Mix_Playing, Mix_Paused or Mix_Volume. Starting, stopping and suspending are checked straight
 * after the call, while changes to volume or to the listener are checked after a stepped frame.
 * The driver name lives in the process environment, which the tests share, so it has to be set
 * before the system is installed.
 */
#include "engine/audio/mixer_audio.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/test_world.h"

namespace {

using testing_support::TestWorld;

class MixerAudio : public ::testing::Test {
protected:
  // The dummy driver mixes without hardware; it has to be chosen before SDL opens audio.
  void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  // One test switches to a driver that does not exist. The environment outlives the fixture, so
  // the dummy driver is put back here for whatever runs next in the process.
  void TearDown() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }

  // The world owns the object, so the reference lasts until the object is destroyed. Two sources
  // of one clip are two objects with the same name.
  hv::AudioSource& source(TestWorld& w, const std::string& clip, bool loop = true) {
    auto& a = w->createObject("Sound " + clip).addComponent<hv::AudioSource>();
    a.clip = clip;
    a.loop = loop;  // a looping clip stays busy however long the test takes
    return a;
  }

  // Counts matching lines, not matches: a warning that holds the fragment twice still adds one.
  static int warningsAbout(const hv::LogCapture& log, const std::string& fragment) {
    int n = 0;
    for (auto& line : log.warnings())
      if (line.find(fragment) != std::string::npos) ++n;
    return n;
  }
};

TEST_F(MixerAudio, ASourcePlaysOnAChannelAndStopFreesIt) {
  TestWorld w;
  auto& sys = hv::installMixerAudio(w.world());
  ASSERT_TRUE(sys.isOpen());
  // A second install must hand back the system already there. Two systems in one world would both
  // answer for the same sources.
  EXPECT_EQ(&hv::installMixerAudio(w.world()), &sys);
  EXPECT_EQ(w->system<hv::AudioSystem>(), &sys);

  auto& a = source(w, "click");
  auto& b = source(w, "music");
  a.play();
  b.play();
  const int ch = sys.channelOf(a);
  ASSERT_GE(ch, 0);
  ASSERT_GE(sys.channelOf(b), 0);
  EXPECT_NE(ch, sys.channelOf(b));
  EXPECT_EQ(Mix_Playing(ch), 1);

  // Playing again restarts on one channel instead of stacking copies.
  a.play();
  w.stepFrames(1);
  // The restart may land on another channel, so the number is asked for again instead of reusing
  // ch.
  const int again = sys.channelOf(a);
  ASSERT_GE(again, 0);
  // Channel -1 counts the whole mixer: a and b make 2, and a stacked copy of a would make 3.
  EXPECT_EQ(Mix_Playing(-1), 2);

  a.stop();
  // No frame is stepped, so stop() itself must free the channel. The number was kept because
  // channelOf() now gives -1, which Mix_Playing would take to mean every channel.
  EXPECT_EQ(Mix_Playing(again), 0);
  EXPECT_EQ(sys.channelOf(a), -1);
  EXPECT_EQ(Mix_Playing(sys.channelOf(b)), 1);

  // A destroyed source gives its channel back too.
  const int bch = sys.channelOf(b);
  w->destroy(b.object());
  w.stepFrames(2);
  EXPECT_EQ(Mix_Playing(bch), 0);
}

TEST_F(MixerAudio, ChannelVolumeFollowsSourceAndListenerEveryFrame) {
  struct Case {
    float volume, listener;
    bool mute;
    int expected;
  };
  TestWorld w;
  auto& sys = hv::installMixerAudio(w.world());
  ASSERT_TRUE(sys.isOpen());
  auto& a = source(w, "engine");
  a.play();
  const int ch = sys.channelOf(a);
  ASSERT_GE(ch, 0);
  // Expected is source volume x listener volume x 128 (MIX_MAX_VOLUME), cut to a whole number and
  // capped at 128. So 0.8 gives 102.4 and reads 102, while 3.0 would give 384 and reads 128.
  for (const Case& c : {Case{1.0f, 1.0f, false, MIX_MAX_VOLUME}, Case{0.5f, 1.0f, false, 64},
                        Case{1.0f, 0.25f, false, 32}, Case{0.5f, 0.5f, false, 32}, Case{1.0f, 1.0f, true, 0},
                        Case{3.0f, 1.0f, false, MIX_MAX_VOLUME}, Case{1.0f, 0.0f, false, 0},
                        Case{0.8f, 1.0f, false, 102}}) {
    a.volume = c.volume;
    a.mute = c.mute;
    w->listener.volume = c.listener;
    w.stepFrames(1);
    // A volume of -1 asks SDL_mixer for the current value without changing it.
    EXPECT_EQ(Mix_Volume(ch, -1), c.expected) << c.volume << " x " << c.listener << " mute " << c.mute;
  }
}

TEST_F(MixerAudio, ListenerPausePausesEveryChannelUntilLifted) {
  TestWorld w;
  auto& sys = hv::installMixerAudio(w.world());
  ASSERT_TRUE(sys.isOpen());
  auto& music = source(w, "music");
  music.volume = 0.5f;
  music.play();
  w.stepFrames(1);
  const int ch = sys.channelOf(music);
  ASSERT_GE(ch, 0);
  EXPECT_EQ(Mix_Paused(ch), 0);

  w->listener.pause = true;
  w.stepFrames(1);
  EXPECT_EQ(Mix_Paused(ch), 1);
  EXPECT_EQ(Mix_Playing(ch), 1);  // paused, not lost
  // A sound started during the pause waits with the rest.
  auto& click = source(w, "click");
  click.play();
  // No frame has passed since play(), so play() itself must start the channel paused. Otherwise a
  // burst of sound would slip out before the next frame.
  const int cch = sys.channelOf(click);
  ASSERT_GE(cch, 0);
  EXPECT_EQ(Mix_Paused(cch), 1);
  w.stepFrames(3);
  EXPECT_EQ(Mix_Paused(ch), 1);

  w->listener.pause = false;
  w.stepFrames(1);
  EXPECT_EQ(Mix_Paused(ch), 0);
  EXPECT_EQ(Mix_Paused(cch), 0);
  // The source's 0.5 must survive the pause: 0.5 x 128 = 64.
  EXPECT_EQ(Mix_Volume(ch, -1), 64);
}

// A dialog's own sounds play as the dialog pauses the rest; a suspension holds them too.
TEST_F(MixerAudio, ASourceThatIgnoresTheListenersPausePlaysThroughIt) {
  TestWorld w;
  auto& sys = hv::installMixerAudio(w.world());
  ASSERT_TRUE(sys.isOpen());
  auto& music = source(w, "music");
  auto& jingle = source(w, "click");
  jingle.ignoreListenerPause = true;
  music.play();
  w->listener.pause = true;
  w.stepFrames(1);
  jingle.play();
  const int mch = sys.channelOf(music), jch = sys.channelOf(jingle);
  ASSERT_GE(mch, 0);
  ASSERT_GE(jch, 0);
  EXPECT_EQ(Mix_Paused(mch), 1);
  EXPECT_EQ(Mix_Paused(jch), 0);
  w.stepFrames(2);
  EXPECT_EQ(Mix_Paused(jch), 0);
  EXPECT_EQ(Mix_Volume(jch, -1), MIX_MAX_VOLUME);
  // A channel held by the listener's pause also reads volume 0, while the jingle beside it keeps
  // the full 128.
  EXPECT_EQ(Mix_Volume(mch, -1), 0);

  w->listener.volume = 0.0f;  // the sound turned off still silences it
  w.stepFrames(1);
  EXPECT_EQ(Mix_Volume(jch, -1), 0);
  w->listener.volume = 1.0f;

  // Suspension takes effect inside the call, with no frame stepped, and it holds the jingle in
  // spite of ignoreListenerPause.
  sys.setSuspended(true);
  EXPECT_EQ(Mix_Paused(jch), 1);
  sys.setSuspended(false);
  EXPECT_EQ(Mix_Paused(jch), 0);
  EXPECT_EQ(Mix_Paused(mch), 1);  // still the listener's pause

  w->listener.pause = false;
  w.stepFrames(1);
  EXPECT_EQ(Mix_Paused(mch), 0);
}

TEST_F(MixerAudio, AMissingClipWarnsOnceAndStaysSilent) {
  TestWorld w;
  hv::LogCapture log;
  auto& sys = hv::installMixerAudio(w.world());
  ASSERT_TRUE(sys.isOpen());
  auto& a = source(w, "no-such-sound");
  auto& b = source(w, "no-such-sound");
  // A clip name that climbs out with path steps is treated like a missing one: one warning and no
  // channel.
  auto& outside = source(w, "../../resources/sounds/click");
  a.play();
  a.play();
  b.play();
  outside.play();
  w.stepFrames(2);
  // Three plays from two sources give one warning, so the warning is remembered by clip name and
  // not by source.
  EXPECT_EQ(warningsAbout(log, "no-such-sound"), 1);
  EXPECT_EQ(warningsAbout(log, "../../resources"), 1);
  EXPECT_EQ(sys.channelOf(a), -1);
  EXPECT_EQ(sys.channelOf(outside), -1);
  EXPECT_EQ(Mix_Playing(-1), 0);
  // The source keeps its own state; only the sound is missing.
  EXPECT_TRUE(a.isPlaying());
  EXPECT_EQ(a.playCount(), 2);
  EXPECT_EQ(sys.clipLength("no-such-sound"), 0.0f);
  EXPECT_EQ(warningsAbout(log, "no-such-sound"), 1);
}

TEST_F(MixerAudio, ClipLengthIsTheFilesDuration) {
  TestWorld w;
  auto& sys = hv::installMixerAudio(w.world());
  ASSERT_TRUE(sys.isOpen());
  // Taking this file to run at the others' rate would give 16 s instead of 32.
  EXPECT_NEAR(sys.clipLength("music"), 32.0f, 0.01f);  // written at half the rate of the others
  EXPECT_NEAR(sys.clipLength("click"), 0.04f, 0.002f);
}

TEST_F(MixerAudio, ADeviceThatDoesNotOpenLeavesASilentSystem) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  TestWorld w;
  // The capture must exist before the install, because the warning comes while the device is being
  // opened.
  hv::LogCapture log;
  auto& sys = hv::installMixerAudio(w.world());
  EXPECT_FALSE(sys.isOpen());
  EXPECT_EQ(warningsAbout(log, "sound is off"), 1);
  auto& a = source(w, "music");
  // Play, pause, resume, stop and replay all run against the closed device. The source must keep
  // its own state and count both plays, and no further warning may follow.
  a.play();
  w->listener.pause = true;
  w.stepFrames(2);
  w->listener.pause = false;
  w.stepFrames(2);
  a.stop();
  a.play();
  EXPECT_TRUE(a.isPlaying());
  EXPECT_EQ(a.playCount(), 2);
  EXPECT_EQ(sys.channelOf(a), -1);
  EXPECT_EQ(sys.clipLength("music"), 0.0f);
  EXPECT_EQ(warningsAbout(log, "sound is off"), 1);
}

}  // namespace
