#pragma once
// A small frame on SDL's offscreen driver for tests that judge pixels: the
// world, the renderer open at kFrameWidth x kFrameHeight, and the UI space drawn
// over it. The test is skipped where no GL context can be had.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <glm/glm.hpp>

#include "engine/render/gl_renderer.h"
#include "support/test_world.h"

namespace testing_support {

inline constexpr int kFrameWidth = 320;
inline constexpr int kFrameHeight = 180;

class OffscreenFrameTest : public ::testing::Test {
protected:
  explicit OffscreenFrameTest(glm::ivec2 screen = {1280, 720}) : screen_(screen) {}

  void SetUp() override {
    // No display on the test machines: an EGL pbuffer through SDL's offscreen driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error = renderer.open(kFrameWidth, kFrameHeight);
    if (!error.empty()) GTEST_SKIP() << "no offscreen GL context: " << error;
    world->services.setScreenSize(screen_.x, screen_.y);
  }

  TestWorld world;
  hv::GlRenderer renderer;

private:
  glm::ivec2 screen_;
};

}  // namespace testing_support
