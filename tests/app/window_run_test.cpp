// The window run starting and stopping in-process, on SDL's offscreen driver, and
// standing back when there is no display.
#include "app/window_run.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/audio/audio_source.h"
#include "support/test_world.h"

namespace {

using testing_support::TestWorld;

// Sets or clears an environment variable for one test.
class EnvVar {
public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvVar() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(WindowRun, WithoutADisplayItSaysWhyAndStartsNothing) {
  EnvVar display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr), driver("SDL_VIDEODRIVER", nullptr);
  TestWorld w;
  std::string why;
  EXPECT_EQ(harvona::runWindow(w.world(), {}, why), std::nullopt);
  EXPECT_NE(why.find("DISPLAY"), std::string::npos) << why;
  EXPECT_EQ(w->currentScene(), nullptr);
  EXPECT_EQ(w->system<hv::AudioSystem>(), nullptr);
}

TEST(WindowRun, SdlsOffscreenDriverIsNoDisplayUnlessAskedFor) {
  EnvVar display("DISPLAY", ":987"), driver("SDL_VIDEODRIVER", nullptr);  // no such X server
  TestWorld w;
  std::string why;
  EXPECT_EQ(harvona::runWindow(w.world(), {.sound = false}, why), std::nullopt);
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(w->currentScene(), nullptr);
}

TEST(WindowRun, OpensLoadsTheFirstSceneAndQuitsWhenTheWindowCloses) {
  EnvVar driver("SDL_VIDEODRIVER", "offscreen");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);  // waits in the queue until the loop's first look
  TestWorld w;
  std::string why;
  const std::optional<int> code = harvona::runWindow(w.world(), {.width = 800, .height = 450, .sound = false}, why);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
  if (!code && why.find("GL") != std::string::npos) GTEST_SKIP() << "no offscreen GL: " << why;
  ASSERT_TRUE(code) << why;
  EXPECT_EQ(*code, 0);
  ASSERT_NE(w->currentScene(), nullptr);
  EXPECT_EQ(w->currentSceneName(), w->buildOrder().front());
  // An 800 x 450 window shows the 1280 x 720 UI space.
  EXPECT_EQ(w->services.screenWidth(), 1280);
  EXPECT_EQ(w->services.screenHeight(), 720);
  EXPECT_EQ(w->time.frameCount, 0u);  // quit before the first frame
}

}  // namespace
