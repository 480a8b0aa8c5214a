#pragma once
// The ad networks, one enum per kind of ad, the ids each network is given, and
// the table of adapter classes the layer registers. A member's value is its
// network key: it names one adapter (one network serving one kind of ad) across
// the ad layer, so the four enums use disjoint ranges. A stored value that is no
// member is kept as it is and simply finds no adapter.
#include <functional>
#include <string>
#include <type_traits>

namespace harvona::Orvane {

struct OrvaneAdsData {
  enum class InterstitialAdType : int { Admob = 0, Vistal = 1, AudienceNetwork = 2, OrvaneAds = 3 };
  enum class RewardedAdType : int { Admob = 10, Vistal = 11, AudienceNetwork = 12 };
  enum class BannerAdType : int { Admob = 20, Vistal = 21, AudienceNetwork = 22 };
  enum class NativeAdType : int { Admob = 30 };

  // AdMob's published test ad units until the game's own are configured.
  struct AdmobIDs {
    std::string Interstitial = "ca-app-pub-3940256099942544/1033173712";
    std::string Banner = "ca-app-pub-3940256099942544/6300978111";
    std::string RewardedVideo = "ca-app-pub-3940256099942544/5224354917";
    std::string Native = "ca-app-pub-3940256099942544/2247696110";
  };
  // Placement ids: the app's 16-digit id, an underscore, 16 digits.
  struct AudienceNetworkIDs {
    std::string Interstitial;
    std::string Banner;
    std::string RewardedVideo;
  };
  // The 7-digit game id and the placement names made for the game.
  struct VistalAdsIDs {
    std::string AppId;
    std::string InterstitialPlacementID;
    std::string BannerPlacementID;
    std::string RewardedPlacementID;
  };
  struct AdIds {
    AdmobIDs admobIds;
    AudienceNetworkIDs audienceNetworkIds;
    VistalAdsIDs vistalAdsIds;
  };

  static constexpr const char* _namespace = "Orvane";
  static constexpr const char* _namespaceAdapters = "Adpater";
  static constexpr const char* _namespaceAdaptersAdmob = "Admob";
  static constexpr const char* _namespaceAdaptersAudienceNetwork = "AudienceNetwork";
  static constexpr const char* _namespaceAdaptersVistalAds = "VistalAds";
  static constexpr const char* _namespaceAdaptersOrvaneAds = "OrvaneAds";
  static constexpr const char* _admobInterstitialClassName = "AdmobInterstitial";
  static constexpr const char* _audienceNetworkInterstitialClassName = "AudienceNetworkInterstitial";
  static constexpr const char* _vistalInterstitialClassName = "VistalInterstitial";
  static constexpr const char* _orvaneAdsInterstitialClassName = "OrvaneInterstitial";
  static constexpr const char* _admobRewardedClassName = "AdmobRewarded";
  static constexpr const char* _audienceNetworkRewardedClassName = "AudienceNetworkRewarded";
  static constexpr const char* _vistalAdsRewardedClassName = "VistalRewarded";
  static constexpr const char* _admobBannerClassName = "AdmobBanner";
  static constexpr const char* _vistalBannerClassName = "VistalBanner";
  static constexpr const char* _audienceNetworkBannerClassName = "AudienceNetworkBanner";
  static constexpr const char* _admobNativeAdClassName = "AdmobNativeAd";

  // The ad-unit or placement id of an AdMob or Audience Network adapter; empty
  // for the other keys.
  template <class T>
  static std::string getId(T adType) {
    return idOfKey(keyOf(adType));
  }
  // The Vistal game id for Vistal's keys; empty for the other keys.
  template <class T>
  static std::string getAppId(T adType) {
    return appIdOfKey(keyOf(adType));
  }

  // Fills the adapter registry with the eleven rows of the layer, in order, then
  // logs and calls onComplete. False when the registry refused a key it already
  // holds: that is logged as an error and nothing after it runs.
  static bool InitializeAdNetworks(const std::function<void()>& OnComplete = {});

  template <class T>
    requires std::is_enum_v<T>
  static constexpr int keyOf(T adType) {
    return static_cast<int>(adType);
  }
  static std::string idOfKey(int key);
  static std::string appIdOfKey(int key);
};

// A member's name, or its number for a value that is no member.
std::string nameOf(OrvaneAdsData::InterstitialAdType t);
std::string nameOf(OrvaneAdsData::RewardedAdType t);
std::string nameOf(OrvaneAdsData::BannerAdType t);
std::string nameOf(OrvaneAdsData::NativeAdType t);

}  // namespace harvona::Orvane
