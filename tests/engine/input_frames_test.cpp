// Keys and axes queued between frames: what each frame sees.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/input/input.h"

namespace {

using hv::Axis;
using hv::Input;
using hv::Key;

struct Step {
  enum Kind { Down, Up, Tap } kind;
};

// Per frame: was the key held, and did it go down / up in that frame.
std::string frames(Input& in, const std::vector<std::vector<Step::Kind>>& queued) {
  // Gets one letter per frame: D pressed in this frame, h still held, U let go in this frame, and
  // a dot for idle. The down edge is asked for only while the key is held, the up edge only while
  // it is not.
  std::string seen;
  for (const auto& batch : queued) {
    for (Step::Kind k : batch) {
      if (k == Step::Tap)
        in.tap(Key::Space);
      else
        in.hold(Key::Space, k == Step::Down);
    }
    // The whole batch is queued before this call, so what the frame shows is the outcome of
    // several changes at once.
    in.beginFrame();
    seen += in.getKey(Key::Space) ? (in.getKeyDown(Key::Space) ? 'D' : 'h') : (in.getKeyUp(Key::Space) ? 'U' : '.');
  }
  return seen;
}

// What one frame cannot show moves on to the next: with the key held, up and down queued together
// give U, then D a frame later although nothing new was queued.
TEST(InputFrames, APressIsSeenForAFrameEvenWhenLetGoBeforeIt) {
  using S = Step;
  struct Case {
    const char* name;
    std::vector<std::vector<S::Kind>> queued;
    const char* expected;
  };
  for (const Case& c : {
           Case{"held then let go", {{S::Down}, {}, {S::Up}, {}}, "DhU."},
           Case{"down and up between frames", {{S::Down, S::Up}, {}, {}}, "DU."},
           Case{"down, up, down again: held", {{S::Down, S::Up, S::Down}, {}, {S::Up}}, "DhU"},
           Case{"held, then up and down between frames: let go, then pressed again",
                {{S::Down}, {S::Up, S::Down}, {}, {}}, "DUDh"},
           Case{"held, then let go and tapped between frames", {{S::Down}, {S::Up, S::Tap}, {}, {}}, "DUDU"},
           Case{"held, up, down and up again between frames", {{S::Down}, {S::Up, S::Down, S::Up}, {}, {}}, "DUDU"},
           Case{"tap", {{S::Tap}, {}, {}}, "DU."},
           Case{"tap then held", {{S::Tap, S::Down}, {}, {S::Up}}, "DhU"},
       }) {
    // A new Input per case, so neither held keys nor changes still waiting carry over.
    Input in;
    EXPECT_EQ(frames(in, c.queued), c.expected) << c.name;
  }
}

TEST(InputFrames, AxesTakeTheLastValueQueuedAtTheNextFrame) {
  Input in;
  in.setAxis(Axis::Throttle, 0.3f);
  in.setAxis(Axis::Throttle, 0.7f);
  in.setAxis(Axis::SteerX, -0.5f);
  EXPECT_EQ(in.axis(Axis::Throttle), 0.0f);  // not before the frame
  in.beginFrame();
  EXPECT_EQ(in.axis(Axis::Throttle), 0.7f);
  EXPECT_EQ(in.axis(Axis::SteerX), -0.5f);
  EXPECT_EQ(in.axis(Axis::MoveY), 0.0f);
  in.beginFrame();
  EXPECT_EQ(in.axis(Axis::Throttle), 0.7f);  // kept until changed
  // NaN is taken as 0 instead of leaving the earlier 0.7 in place, so it never reaches whoever
  // reads the axis.
  in.setAxis(Axis::Throttle, std::numeric_limits<float>::quiet_NaN());
  in.beginFrame();
  EXPECT_EQ(in.axis(Axis::Throttle), 0.0f);
}

}  // namespace
