/*
 * Checks the record a world keeps of the sounds started in it. Each test builds a fresh world,
 * installs the log, plays sources and reads the entries back with since(), which returns the
 * entries from a given sequence number on. Numbers begin at 0 and go on counting when old entries
 * are dropped, so a reader can hold on to a number between calls.
 */
#include "engine/audio/sound_log.h"

#include <gtest/gtest.h>

#include "support/test_world.h"

namespace {

using testing_support::TestWorld;

hv::AudioSource& sourceOn(TestWorld& w, const std::string& name, const std::string& clip) {
  auto& a = w->createObject(name).addComponent<hv::AudioSource>();
  a.clip = clip;
  return a;
}

TEST(SoundLog, KeepsEachStartWithTheVolumeThatWouldBeHeard) {
  TestWorld w;
  hv::SoundLog* log = hv::installSoundLog(w.world());
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(hv::installSoundLog(w.world()), log);
  auto& click = sourceOn(w, "Click", "click");
  auto& jingle = sourceOn(w, "Jingle", "win");
  jingle.ignoreListenerPause = true;
  jingle.volume = 0.5f;

  click.play();
  w->listener.pause = true;
  // Under the listener's pause this start is still logged, but at volume 0, while the jingle
  // ignores the pause and keeps its 0.5.
  click.play();
  jingle.play();
  w->listener.pause = false;
  w->listener.volume = 0.0f;
  jingle.play();
  click.setEnabled(false);
  click.play();  // a disabled source starts nothing

  const auto starts = log->since(0);
  ASSERT_EQ(starts.size(), 4u);
  struct Row {
    const char* clip;
    const char* path;
    float volume;
  };
  const Row expected[] = {{"click", "Click", 1.0f}, {"click", "Click", 0.0f}, {"win", "Jingle", 0.5f},
                          {"win", "Jingle", 0.0f}};
  for (size_t i = 0; i < starts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(starts[i].seq, i);
    EXPECT_EQ(starts[i].clip, expected[i].clip);
    EXPECT_EQ(starts[i].path, expected[i].path);
    EXPECT_FLOAT_EQ(starts[i].volume, expected[i].volume);
  }
  EXPECT_EQ(log->nextSeq(), 4u);
  EXPECT_EQ(log->since(3).size(), 1u);
  EXPECT_TRUE(log->since(4).empty());
}

TEST(SoundLog, ForgetsTheOldestBeyondWhatItKeeps) {
  TestWorld w;
  hv::SoundLog* log = hv::installSoundLog(w.world());
  auto& click = sourceOn(w, "Click", "click");
  for (size_t i = 0; i < hv::SoundLog::kKept + 10; ++i) click.play();
  const auto starts = log->since(0);
  ASSERT_EQ(starts.size(), hv::SoundLog::kKept);
  // Ten starts more than kKept push out entries 0 to 9, so the oldest one left is 10.
  EXPECT_EQ(starts.front().seq, 10u);
  EXPECT_EQ(log->nextSeq(), hv::SoundLog::kKept + 10);
}

}  // namespace
