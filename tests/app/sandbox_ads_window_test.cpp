// A sandbox rewarded video in the real window run: it covers the game, holds it
// still with its sound paused, pays once its time has run, and a click of the
// mouse on its close button takes it away and gives the game back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/window_run.h"
#include "engine/ui/ui_rect.h"
#include "sdks/admob/mobile_ads.h"
#include "sdks/sandbox/presenter.h"
#include "sdks/sandbox/sandbox.h"
#include "support/test_world.h"

namespace {

using namespace hv::sdks;
using testing_support::TestWorld;

constexpr int kWidth = 800, kHeight = 450;

// Set once the window run has ended (or never started): nobody answers any more.
std::atomic<bool> gRunOver{false};

// Runs `fn` on the main loop of the running window and waits for its answer;
// nullopt when the loop does not get to it within a generous minute.
template <class T>
std::optional<T> ask(hv::World& world, std::function<T()> fn) {
  auto done = std::make_shared<std::promise<T>>();
  auto answer = done->get_future();
  world.dispatcher.post([done, fn] { done->set_value(fn()); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (answer.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
    if (gRunOver || std::chrono::steady_clock::now() > deadline) return std::nullopt;
  return answer.get();
}

bool waitFor(hv::World& world, std::function<bool()> fn) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!gRunOver && std::chrono::steady_clock::now() < deadline) {
    auto yes = ask<bool>(world, fn);
    if (!yes) return false;
    if (*yes) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void pushClick(glm::vec2 window) {
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = 0;
    e.button.x = static_cast<Sint32>(window.x);
    e.button.y = static_cast<Sint32>(window.y);
    SDL_PushEvent(&e);
  }
}

TEST(SandboxAdsWindow, ARewardedVideoHoldsTheGamePaysAndClosesUnderTheMouse) {
  const char* old = std::getenv("SDL_VIDEODRIVER");
  const std::string saved = old ? old : "";
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  Sandbox::instance().reset();
  TestWorld w;
  Behaviour b;
  b.latency = 0.1;
  b.closeDelay = 0.2;
  b.videoLength = 0.4;
  Sandbox::instance().setBehaviour("AdMob", AdFormat::Rewarded, b);

  int paid = 0;
  bool heldWhileShown = false;
  bool clicked = false, gone = false;
  std::unique_ptr<admob::RewardedAd> ad;
  std::thread player([&] {
    const bool started = ask<bool>(w.world(), [&] {
      ad = std::make_unique<admob::RewardedAd>("window");
      ad->OnAdLoaded().add([&] { ad->Show(); });
      ad->OnUserEarnedReward().add([&](const admob::Reward&) { ++paid; });
      w->time.timeScale = 1.0f;
      ad->LoadAd(admob::AdRequest());
      return true;
    }).value_or(false);
    if (!started) return;
    Screen& screen = Sandbox::instance().screen();
    if (!waitFor(w.world(), [&] {
          const ScreenAd* a = screen.fullScreenAd();
          return a && a->rewardPaid && screen.closable(*a) && paid == 1;
        }))
      return;
    heldWhileShown = ask<bool>(w.world(), [&] { return w->time.timeScale == 0.0f && w->listener.pause; }).value_or(false);
    const auto at = ask<glm::vec2>(w.world(), [&] {
      const std::string path = std::string(kAdCanvasName) + "/FullScreen/TestAd" +
                               std::to_string(screen.fullScreenAd()->id) + "/Close";
      const glm::vec2 ui(w->services.screenWidth(), w->services.screenHeight());
      const hv::Rect r = w->findPath(path)->getComponent<hv::UiRect>()->screenRect(ui);
      const glm::vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
      return glm::vec2(centre.x * kWidth / ui.x, (ui.y - centre.y) * kHeight / ui.y);
    });
    if (!at) return;
    pushClick(*at);
    clicked = true;
    gone = waitFor(w.world(), [&] { return screen.ads().empty() && w->time.timeScale == 1.0f && !w->listener.pause; });
  });

  std::string why;
  const std::optional<int> code = [&] {
    // The player's thread ends the run once it is done, or finds no loop to talk to.
    std::thread quitter([&] {
      player.join();
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    });
    gRunOver = false;
    auto c = harvona::runWindow(w.world(), {.width = kWidth, .height = kHeight, .sound = false}, why);
    gRunOver = true;
    quitter.join();
    return c;
  }();
  if (old)
    setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_VIDEODRIVER");
  ad.reset();
  Sandbox::instance().reset();
  if (!code) GTEST_SKIP() << "no window: " << why;
  EXPECT_EQ(paid, 1);
  EXPECT_TRUE(heldWhileShown);
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(gone) << "the close button did not take the click";
}

}  // namespace
