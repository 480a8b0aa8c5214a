#pragma once
// A game world attached as the sandbox's host, with the sandbox forgotten before
// and after each test so settings and records never leak between tests.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "sdks/sandbox/sandbox.h"
#include "support/test_world.h"

namespace sdk_tests {

class SandboxTest : public ::testing::Test {
protected:
  SandboxTest() { hv::sdks::Sandbox::instance().reset(); }
  ~SandboxTest() override { hv::sdks::Sandbox::instance().reset(); }

  hv::sdks::Sandbox& sandbox() { return hv::sdks::Sandbox::instance(); }
  hv::sdks::Screen& screen() { return sandbox().screen(); }
  bool stepUntil(const std::function<bool()>& done) { return tw.stepUntil(done); }
  // Lets the network thread run what is due, then steps one frame.
  void settle(int frames = 3) {
    for (int i = 0; i < frames; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      tw.stepFrames(1);
    }
  }
  void setAll(hv::sdks::AdFormat format, const hv::sdks::Behaviour& b) {
    sandbox().setBehaviour("AdMob", format, b);
  }

  testing_support::TestWorld tw;
  std::thread::id mainThread = std::this_thread::get_id();
};

}  // namespace sdk_tests
