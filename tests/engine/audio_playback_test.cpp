// The mixer hearing sounds end, following pitch, and holding everything while
// the window is away. The dummy driver mixes in real time, so the one-shots here
// are the shortest clips.
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <thread>

#include "engine/audio/mixer_audio.h"
#include "support/test_world.h"

namespace {

using testing_support::TestWorld;

class AudioPlayback : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    sys = &hv::installMixerAudio(w.world());
    if (!sys->isOpen()) GTEST_SKIP() << "no dummy audio device";
  }

  hv::AudioSource& source(const std::string& clip, bool loop) {
    auto& a = w->createObject("Sound " + clip).addComponent<hv::AudioSource>();
    a.clip = clip;
    a.loop = loop;
    return a;
  }

  // Frames until the source stops playing, or false after a long while.
  bool playsOut(hv::AudioSource& a) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (a.isPlaying() && std::chrono::steady_clock::now() < giveUp) {
      w.stepFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !a.isPlaying();
  }

  TestWorld w;
  hv::MixerAudioSystem* sys = nullptr;
};

TEST_F(AudioPlayback, AOneShotStopsPlayingOnceHeardToTheEnd) {
  for (float pitch : {1.0f, 2.0f, 0.5f}) {
    auto& tick = source("tick", false);  // 20 ms
    tick.pitch = pitch;
    auto& music = source("music", true);
    tick.play();
    music.play();
    ASSERT_GE(sys->channelOf(tick), 0);
    EXPECT_TRUE(playsOut(tick)) << "pitch " << pitch;
    EXPECT_EQ(sys->channelOf(tick), -1);
    EXPECT_EQ(tick.playCount(), 1);
    // A loop goes on; the one-shot plays again when asked.
    EXPECT_TRUE(music.isPlaying());
    EXPECT_GE(sys->channelOf(music), 0);
    tick.play();
    EXPECT_TRUE(tick.isPlaying());
    EXPECT_TRUE(playsOut(tick));
    w->destroy(tick.object());
    w->destroy(music.object());
    w.stepFrames(1);
  }
}

TEST_F(AudioPlayback, ALoopsPitchFollowsItsSourceEveryFrame) {
  auto& engine = source("engine", true);
  engine.play();
  w.stepFrames(1);
  EXPECT_EQ(sys->channelPitch(engine), 1.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float pitch, heard;
  };
  for (Case c : {Case{1.5f, 1.5f}, Case{0.8f, 0.8f}, Case{10.0f, hv::AudioSource::kMaxPitch},
                 Case{0.0f, hv::AudioSource::kMinPitch}, Case{nan, 1.0f}}) {
    engine.pitch = c.pitch;
    w.stepFrames(1);
    EXPECT_FLOAT_EQ(sys->channelPitch(engine), c.heard) << c.pitch;
    EXPECT_EQ(Mix_Playing(sys->channelOf(engine)), 1);
  }
  // Still the same play: a change of pitch does not restart the sound.
  EXPECT_EQ(engine.playCount(), 1);
}

TEST_F(AudioPlayback, ASuspensionHoldsEverySoundOverTheListenersPause) {
  auto& music = source("music", true);
  music.play();
  w.stepFrames(1);
  const int ch = sys->channelOf(music);
  ASSERT_GE(ch, 0);

  sys->setSuspended(true);  // at once: no frames run while suspended
  EXPECT_EQ(Mix_Paused(ch), 1);
  sys->setSuspended(false);
  EXPECT_EQ(Mix_Paused(ch), 0);

  // The game's own pause outlasts the suspension.
  w->listener.pause = true;
  w.stepFrames(1);
  sys->setSuspended(true);
  sys->setSuspended(false);
  w.stepFrames(1);
  EXPECT_EQ(Mix_Paused(ch), 1);
  // And a suspension outlasts the game's pause.
  sys->setSuspended(true);
  w->listener.pause = false;
  w.stepFrames(1);
  EXPECT_EQ(Mix_Paused(ch), 1);
  sys->setSuspended(false);
  EXPECT_EQ(Mix_Paused(ch), 0);
  EXPECT_TRUE(music.isPlaying());
}

}  // namespace
