// A show call's walk over a placement's three networks: the first two hold no
// ad, the fail-over shows its own. Runs on every dialog that opens, so it must
// stay far below a frame (goal: at most 1 µs).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

#include "app/app.h"
#include "engine/content/json_scene_source.h"
#include "engine/core/log.h"
#include "engine/prefs/preferences.h"
#include "game/ads/base/ad_bases.h"
#include "game/ads/base/network_initialization.h"
#include "game/ads/base/validator.h"
#include "game/ads/config/ad_sequence.h"
#include "game/ads/orvane_ads_mediation.h"

namespace {

namespace fs = std::filesystem;
using namespace harvona::Orvane;

// A network that answers at once; the fail-over holds an ad that is never used up.
class Network : public Base::InterstitialBase {
public:
  // The answer to isAdLoaded() is fixed here and ShowAd() does not change it, so each timed call
  // walks the same path.
  explicit Network(bool loaded) : loaded_(loaded) {}
  void Initialize(std::string, std::string, Base::NetworkType::Consent) override {}
  void LoadAd() override {}
  void ShowAd() override { ++shown; }
  bool isAdLoaded() override { return loaded_; }
  // Static, because the objects are made by the registered factories and the benchmark holds no
  // pointer to them.
  static inline long shown = 0;

private:
  bool loaded_;
};

// Swaps in factories for three test networks, starts the mediation from a sequence file in a
// temporary folder, times the show call alone, then puts the factories back.
void BM_InterstitialWalkOverThreeNetworks(benchmark::State& state) {
  hv::Log::instance().setEcho(false);
  char pattern[] = "/tmp/hv-ads-bench-XXXXXX";
  if (!mkdtemp(pattern)) return state.SkipWithError("no temporary folder");
  const fs::path dir = pattern;
  std::ofstream(dir / "Ad Sequence.json") << R"({"Init": "OnDemad", "sequence": [
      {"interstitial": {"sequence": ["Vistal", "AudienceNetwork"], "failOver": "Admob"}}]})";
  const std::map<std::string, bool> names = {{"Orvane.Adpater.VistalAds.VistalInterstitial", false},
                                             {"Orvane.Adpater.AudienceNetwork.AudienceNetworkInterstitial", false},
                                             {"Orvane.Adpater.Admob.AdmobInterstitial", true}};
  std::map<std::string, Base::Validator::Factory> saved;
  for (const auto& [name, loaded] : names) {
    // Saved before it is unregistered; an empty factory is kept too and means there was none to
    // restore.
    saved[name] = Base::Validator::factory(name);
    Base::Validator::Unregister(name);
    Base::Validator::Register(name, [loaded] { return std::make_unique<Network>(loaded); });
  }
  {
    // The world lives in an inner block, so it is gone before the factories are restored and the
    // folder is deleted.
    auto world = harvona::makeGameWorld(harvona::defaultContentDir(), hv::makeMemoryPreferences());
    // The root moves to the temporary folder only after the game world is made from the usual
    // content; any sequence already loaded is then dropped.
    world->resources.setRoot(dir);
    SO::AdSequence::Unload();
    auto* source = dynamic_cast<hv::JsonSceneSource*>(world->sceneSource());
    std::string error;
    auto scene = source->buildFromText(
        "Ads", R"({"objects": [{"name": "Ads", "components": [{"type": "Orvane.OrvaneAdsMediation"}]}]})", "bench",
        {}, error);
    world->activateScene(std::move(scene));
    OrvaneAdsMediation* ads = OrvaneAdsMediation::Instance();
    if (ads) ads->Initialize();
    if (!ads || !ads->isInitialized()) {
      state.SkipWithError("controller not started");
    } else {
      // The library may run this function several times and the count is static, so only the
      // difference belongs to this run.
      const long before = Network::shown;
      for (auto _ : state) ads->ShowInterstitialAd(0);
      if (Network::shown - before != static_cast<long>(state.iterations()))
        state.SkipWithError("the fail-over did not show every time");
    }
  }
  Base::NetworkInitialization::Reset();
  SO::AdSequence::Unload();
  for (const auto& [name, factory] : saved) {
    Base::Validator::Unregister(name);
    // A name that had no factory before is left unregistered.
    if (factory) Base::Validator::Register(name, factory);
  }
  std::error_code ec;
  // With an error code, a failed removal is ignored instead of thrown.
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_InterstitialWalkOverThreeNetworks);

}  // namespace
