/*
 * Connects the numeric network keys to configured ids, adapter classes and printable names.
 * InitializeAdNetworks walks a fixed table, asks Validator for each class under its expected base
 * and stores the result, possibly null, in NetworkInitialization. Classes must be registered with
 * Validator before that run, since one registered later finds its key already taken by an empty
 * slot. Ids are read through AdSequence::Instance on each call, so they follow the configuration
 * held at that moment.
 */
#include "game/ads/config/ads_data.h"

#include "game/ads/base/network_initialization.h"
#include "game/ads/base/validator.h"
#include "game/ads/config/ad_sequence.h"
#include "game/ads/logs.h"

namespace harvona::Orvane {

using Base::BannerBase;
using Base::InterstitialBase;
using Base::NativeBase;
using Base::NetworkInitialization;
using Base::RewardedBase;
using Base::Validator;
using Logger::Logs;

// The tens digit of a key gives the kind of ad and the units digit the network: 12 is rewarded (1)
// on Audience Network (2). Vistal's 1, 11 and 21, the house key 3 and unknown numbers fall to the
// default.
std::string OrvaneAdsData::idOfKey(int key) {
  const AdIds& ids = SO::AdSequence::Instance().adIds;
  switch (key) {
    case 0: return ids.admobIds.Interstitial;
    case 2: return ids.audienceNetworkIds.Interstitial;
    case 10: return ids.admobIds.RewardedVideo;
    case 12: return ids.audienceNetworkIds.RewardedVideo;
    case 20: return ids.admobIds.Banner;
    case 22: return ids.audienceNetworkIds.Banner;
    case 30: return ids.admobIds.Native;
    default: return {};
  }
}

std::string OrvaneAdsData::appIdOfKey(int key) {
  // Vistal adapters read their placement names from the configuration themselves.
  if (key == 1 || key == 11 || key == 21) return SO::AdSequence::Instance().adIds.vistalAdsIds.AppId;
  return {};
}

namespace {

template <class T>
std::string memberName(T t, std::initializer_list<std::pair<T, const char*>> members) {
  // A stored value of 7 matches no pair and comes out as the text 7, so a log line still shows it.
  for (const auto& [value, name] : members)
    if (value == t) return name;
  return std::to_string(static_cast<int>(t));
}

struct Row {
  int key;
  const char* space;
  const char* className;
  // Creates the class under its base, or null where it is not built in.
  std::unique_ptr<hv::Object> (*create)(const char* space, const char* className);
};

// One instantiation per base gives the rows a common function pointer type. A class that is
// registered but does not derive from B yields null, just like an absent one.
template <class B>
std::unique_ptr<hv::Object> createAs(const char* space, const char* className) {
  return Validator::validateScript<B>(space, className);
}

constexpr const char* kAdmob = "Orvane.Adpater.Admob";
constexpr const char* kVistal = "Orvane.Adpater.VistalAds";
constexpr const char* kAudience = "Orvane.Adpater.AudienceNetwork";
constexpr const char* kHouse = "Orvane.Adpater.OrvaneAds";

// Keys must equal the enum values, because lookups go through keyOf. Row order is creation order,
// so Audience Network (12, 22) comes before Vistal (11, 21).
const Row kRows[] = {
    {0, kAdmob, OrvaneAdsData::_admobInterstitialClassName, createAs<InterstitialBase>},
    {1, kVistal, OrvaneAdsData::_vistalInterstitialClassName, createAs<InterstitialBase>},
    {2, kAudience, OrvaneAdsData::_audienceNetworkInterstitialClassName, createAs<InterstitialBase>},
    {3, kHouse, OrvaneAdsData::_orvaneAdsInterstitialClassName, createAs<InterstitialBase>},
    {10, kAdmob, OrvaneAdsData::_admobRewardedClassName, createAs<RewardedBase>},
    {12, kAudience, OrvaneAdsData::_audienceNetworkRewardedClassName, createAs<RewardedBase>},
    {11, kVistal, OrvaneAdsData::_vistalAdsRewardedClassName, createAs<RewardedBase>},
    {20, kAdmob, OrvaneAdsData::_admobBannerClassName, createAs<BannerBase>},
    {22, kAudience, OrvaneAdsData::_audienceNetworkBannerClassName, createAs<BannerBase>},
    {21, kVistal, OrvaneAdsData::_vistalBannerClassName, createAs<BannerBase>},
    {30, kAdmob, OrvaneAdsData::_admobNativeAdClassName, createAs<NativeBase>},
};

}  // namespace

bool OrvaneAdsData::InitializeAdNetworks(const std::function<void()>& OnComplete) {
  for (const Row& row : kRows) {
    // Checked first, so a refused row creates no adapter (and starts no SDK).
    if (NetworkInitialization::dictionaryNetworks().contains(row.key)) {
      Logs::ShowLog("InitializeAdNetworks: the adapter registry already holds network key " +
                        std::to_string(row.key) + "; the ad networks start once per process",
                    Logs::Severity::Error);
      // Rows added before the refused one stay registered, and OnComplete is not called. After a
      // complete run, a second call stops at the first row, key 0.
      return false;
    }
    // A null adapter is stored as well, so the key counts as held even where the class is not
    // built in.
    NetworkInitialization::Add(row.key, row.create(row.space, row.className));
  }
  Logs::ShowLog("InitializeAdNetworks Initialized", Logs::Severity::Info);
  if (OnComplete) OnComplete();
  return true;
}

std::string nameOf(OrvaneAdsData::InterstitialAdType t) {
  using T = OrvaneAdsData::InterstitialAdType;
  return memberName(t, {{T::Admob, "Admob"}, {T::Vistal, "Vistal"}, {T::AudienceNetwork, "AudienceNetwork"},
                        {T::OrvaneAds, "OrvaneAds"}});
}
std::string nameOf(OrvaneAdsData::RewardedAdType t) {
  using T = OrvaneAdsData::RewardedAdType;
  return memberName(t, {{T::Admob, "Admob"}, {T::Vistal, "Vistal"}, {T::AudienceNetwork, "AudienceNetwork"}});
}
std::string nameOf(OrvaneAdsData::BannerAdType t) {
  using T = OrvaneAdsData::BannerAdType;
  return memberName(t, {{T::Admob, "Admob"}, {T::Vistal, "Vistal"}, {T::AudienceNetwork, "AudienceNetwork"}});
}
std::string nameOf(OrvaneAdsData::NativeAdType t) {
  using T = OrvaneAdsData::NativeAdType;
  return memberName(t, {{T::Admob, "Admob"}});
}

}  // namespace harvona::Orvane
