#pragma once
// The Vistal adapters: banner, interstitial and rewarded video from the Vistal
// SDK, by the placement ids of the configuration (adIds.vistalAdsIds); the app
// id they are given is the network's game id. The first Vistal adapter to start
// initialises the SDK and hands it the consent for the whole network. SDK
// events reach the handlers on the main loop; every line is info (level Full).
#include <cstdint>
#include <memory>
#include <string>

#include "game/ads/base/ad_bases.h"
#include "sdks/vistal/vistal_ads.h"

namespace harvona::Orvane::Adpater::VistalAds {

namespace sdk = hv::sdks::vistal;
using Base::NetworkType;

class VistalBanner : public Base::BannerBase {
public:
  std::string placementID;
  std::shared_ptr<sdk::BannerOptions> bannerOptions;          // of the latest successful load
  std::shared_ptr<sdk::BannerLoadOptions> bannerLoadOptions;  // of the latest load
  NetworkType::BannerSize bannerSize = NetworkType::BannerSize::Banner;
  NetworkType::BannerPosition bannerPosition = NetworkType::BannerPosition::Top_Center;

  void Initialize(std::string id, std::string appId, NetworkType::Consent consent) override;
  // The size is kept but unused: the network has one banner size.
  void LoadAd(NetworkType::BannerSize bannerSize, NetworkType::BannerPosition bannerPosition) override;
  void HideAd() override;
  void SetConsent(NetworkType::Consent consent);

  void BannerShowCallBack();
  void BannerHideCallBack();
  void BannerClickCallBack();
  void BannerLoadErrorCallBack(const std::string& message);

protected:
  std::any adSize(NetworkType::BannerSize bannerSize) override;
  std::any adPosition(NetworkType::BannerPosition bannerPosition) override;

private:
  void loaded();

  std::shared_ptr<int> life_ = std::make_shared<int>();
  uint64_t errorToken_ = 0;
  uint64_t showTokens_[3] = {};
};

class VistalInterstitial : public Base::InterstitialBase {
public:
  std::string placementID;

  void Initialize(std::string id, std::string appId, NetworkType::Consent consent) override;
  void LoadAd() override;
  void ShowAd() override;
  // The SDK's readiness; every query writes its line.
  bool isAdLoaded() override;
  void SetConsent(NetworkType::Consent consent);
};

class VistalRewarded : public Base::RewardedBase, public sdk::Listener {
public:
  bool _isAdLoaded = false;
  std::string placementID;

  ~VistalRewarded() override;
  void Initialize(std::string id, std::string appId, NetworkType::Consent consent) override;
  void LoadAd() override;
  void ShowAd() override;
  bool isAdLoaded() override { return _isAdLoaded; }
  void SetConsent(NetworkType::Consent consent);

  // The network's listener: it hears every placement, not only its own.
  void OnVistalAdsReady(const std::string& placementId) override;
  void OnVistalAdsDidError(const std::string& message) override;
  void OnVistalAdsDidStart(const std::string& placementId) override;
  // Pays only for its own placement Finished. Its own placement skipped or
  // failed is used up at the SDK, so it stops reporting loaded until the next load.
  void OnVistalAdsDidFinish(const std::string& placementId, sdk::ShowResult showResult) override;

private:
  // Registered with the SDK in the adapter's place: it hands each call to the main loop.
  struct Forwarder : sdk::Listener {
    VistalRewarded* owner = nullptr;
    void OnVistalAdsReady(const std::string& placementId) override;
    void OnVistalAdsDidError(const std::string& message) override;
    void OnVistalAdsDidStart(const std::string& placementId) override;
    void OnVistalAdsDidFinish(const std::string& placementId, sdk::ShowResult showResult) override;
  };

  std::shared_ptr<int> life_ = std::make_shared<int>();
  Forwarder forwarder_;
  bool listening_ = false;
};

}  // namespace harvona::Orvane::Adpater::VistalAds
