#pragma once
// The adapter registry: network key -> the one adapter object of that network
// and kind, or an empty slot where the class is not built in. Filled once per
// process by OrvaneAdsData::InitializeAdNetworks; its adapters are never
// replaced. Main loop only.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/ads/base/ad_bases.h"
#include "game/ads/config/ads_data.h"
#include "game/ads/logs.h"

namespace harvona::Orvane::Base {

class NetworkInitialization {
public:
  // Kind identifiers of InitializeAd.
  static constexpr int interstitialID = 0;
  static constexpr int rewardedVideoID = 1;
  static constexpr int bannerID = 2;
  static constexpr int nativeID = 3;

  using Networks = std::map<int, std::unique_ptr<hv::Object>>;
  static const Networks& dictionaryNetworks();
  // Puts an adapter, or an empty slot, under `key`; false when the key is held.
  static bool Add(int key, std::unique_ptr<hv::Object> adapter);
  // Empties the registry and the rewarded notifications, for tests and tools
  // that start the layer afresh within one process; the game never does.
  static void Reset();

  // The adapter under the key of `networkName` when it is a T1; null otherwise.
  template <class T, class T1>
  static T1* GetAdNetwork(T networkName) {
    const Networks& n = dictionaryNetworks();
    auto it = n.find(OrvaneAdsData::keyOf(networkName));
    if (it == n.end()) return nullptr;
    return dynamic_cast<T1*>(it->second.get());
  }

  // Initialises the adapter of `adType` as the kind `uIdentifier` says, once per
  // key and list; true when it ran now.
  template <class T>
  static bool InitializeAd(T adType, std::vector<int>& initializedAds, int uIdentifier, NetworkType::Consent consent) {
    switch (uIdentifier) {
      case interstitialID:
        return initialize<T, InterstitialBase>(adType, initializedAds, consent, " Interstitial Initialized");
      case rewardedVideoID:
        return initialize<T, RewardedBase>(adType, initializedAds, consent, " Rewarded Initialized");
      case bannerID:
        return initialize<T, BannerBase>(adType, initializedAds, consent, " Banner Initialized");
      case nativeID:
        return initialize<T, NativeBase>(adType, initializedAds, consent, nullptr);
      default:
        return false;
    }
  }

private:
  template <class T, class Kind>
  static bool initialize(T adType, std::vector<int>& initializedAds, NetworkType::Consent consent,
                         const char* line) {
    const int key = OrvaneAdsData::keyOf(adType);
    if (std::find(initializedAds.begin(), initializedAds.end(), key) != initializedAds.end()) return false;
    Kind* adapter = GetAdNetwork<T, Kind>(adType);
    if (!adapter) return false;
    adapter->Initialize(OrvaneAdsData::getId(adType), OrvaneAdsData::getAppId(adType), consent);
    if (line) Logger::Logs::ShowLog(nameOf(adType) + line, Logger::Logs::Severity::Info);
    initializedAds.push_back(key);
    return true;
  }
};

}  // namespace harvona::Orvane::Base
