// Sandbox ad networks: 10,000 answers posted by the network's own thread reach
// their handlers on the main loop. Target: all in the next frame, at most 5 ms
// of that frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "sdks/admob/mobile_ads.h"
#include "sdks/sandbox/sandbox.h"

namespace {

using namespace hv::sdks;

// Shared out by i % kAds below, so each of the 100 ads gets 100 loads per iteration: ad 0 takes i
// = 0, 100, 200 and so on up to 9900.
constexpr int kCallbacks = 10'000;
constexpr int kAds = 100;

void BM_SdkCallbacksReachTheMainLoop(benchmark::State& state) {
  hv::Log::instance().setEcho(false);
  Sandbox& sandbox = Sandbox::instance();
  sandbox.reset();
  Behaviour b;
  b.latency = 0.0;
  sandbox.setBehaviour(admob::kNetwork, AdFormat::Interstitial, b);
  auto world = std::make_unique<hv::World>();
  sandbox.attach(*world);
  std::vector<std::unique_ptr<admob::InterstitialAd>> ads;
  int heard = 0;
  for (int i = 0; i < kAds; ++i) {
    ads.push_back(std::make_unique<admob::InterstitialAd>("bench"));
    ads.back()->OnAdLoaded().add([&heard] { ++heard; });
  }
  for (auto _ : state) {
    // Cleared each round, so the check after the step counts this iteration's answers alone.
    heard = 0;
    for (int i = 0; i < kCallbacks; ++i) ads[i % kAds]->LoadAd(admob::AdRequest());
    // The network answers between two frames.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // All 10,000 answers must be queued before the clock starts, or the timed step would see only
    // part of them. The deadline ends the run with an error instead of hanging.
    while (world->dispatcher.pending() < static_cast<size_t>(kCallbacks)) {
      if (std::chrono::steady_clock::now() > deadline) {
        state.SkipWithError("the network thread did not answer");
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const auto start = std::chrono::steady_clock::now();
    world->step(1.0f / 60.0f);
    const auto end = std::chrono::steady_clock::now();
    // With UseManualTime this is the only duration recorded. Creating the requests and waiting for
    // the other thread stay out of the figure; the whole world step is in it.
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    if (heard != kCallbacks) {
      state.SkipWithError("not every answer arrived in the next frame");
      return;
    }
  }
  state.counters["callbacks"] = kCallbacks;
  ads.clear();
  world.reset();
  sandbox.reset();
}
BENCHMARK(BM_SdkCallbacksReachTheMainLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
