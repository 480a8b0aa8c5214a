#pragma once
// The ad networks, one enum per kind of ad. A member's value is its network key:
// it names one adapter (one network serving one kind of ad) across the ad layer,
// so the four enums use disjoint ranges. A stored value that is no member is kept
// as it is and simply finds no adapter.
namespace harvona::Orvane {

struct OrvaneAdsData {
  enum class InterstitialAdType : int { Admob = 0, Vistal = 1, AudienceNetwork = 2, OrvaneAds = 3 };
  enum class RewardedAdType : int { Admob = 10, Vistal = 11, AudienceNetwork = 12 };
  enum class BannerAdType : int { Admob = 20, Vistal = 21, AudienceNetwork = 22 };
  enum class NativeAdType : int { Admob = 30 };
};

}  // namespace harvona::Orvane
