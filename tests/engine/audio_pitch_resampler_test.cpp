// Reading a sound at a changing rate: exact at 1, every other frame at 2, blends
// between frames, loops round, and a one-shot ends in silence.
#include "engine/audio/pitch_resampler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using hv::PitchResampler;

std::vector<int16_t> read(PitchResampler& r, size_t frames, int channels = 1) {
  std::vector<int16_t> out(frames * channels, -1);
  r.fill(out.data(), frames);
  return out;
}

TEST(PitchResampler, ReadsAtItsRate) {
  const std::vector<int16_t> mono = {0, 100, 200, 300, 400, 500, 600, 700};
  struct Case {
    float rate;
    bool loop;
    std::vector<int16_t> expected;
  };
  for (const Case& c : {
           Case{1.0f, false, {0, 100, 200, 300, 400, 500}},
           Case{2.0f, false, {0, 200, 400, 600, 0, 0}},       // then silence
           Case{0.5f, false, {0, 50, 100, 150, 200, 250}},    // halfway between frames
           Case{2.0f, true, {0, 200, 400, 600, 0, 200}},      // round again
           Case{1.5f, true, {0, 150, 300, 450, 600, 350}},    // 7.5: between the last and the first
       }) {
    PitchResampler r(mono.data(), mono.size(), 1, c.loop);
    r.setRate(c.rate);
    EXPECT_EQ(read(r, 6), c.expected) << c.rate << (c.loop ? " loop" : "");
    EXPECT_EQ(r.ended(), !c.loop && c.rate * 6 > mono.size()) << c.rate;
  }
}

TEST(PitchResampler, KeepsChannelsApartAndFollowsARateChangeWithoutAJump) {
  // Left rises, right falls.
  const std::vector<int16_t> stereo = {0, 1000, 10, 990, 20, 980, 30, 970, 40, 960, 50, 950};
  PitchResampler r(stereo.data(), 6, 2, true);
  EXPECT_EQ(read(r, 2, 2), (std::vector<int16_t>{0, 1000, 10, 990}));
  r.setRate(2.0f);
  // Goes on from frame 2, not from the start.
  EXPECT_EQ(read(r, 2, 2), (std::vector<int16_t>{20, 980, 40, 960}));
  EXPECT_FALSE(r.ended());
}

}  // namespace
