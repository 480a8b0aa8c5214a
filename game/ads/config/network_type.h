#pragma once
// The value types of the ad configuration: its enums and one placement entry
// (what each place in the game shows, from which networks, in which order).
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "game/ads/config/ads_data.h"

namespace harvona::Orvane::Base {

struct NetworkType {
  // A label of a placement entry only; entries are always found by index.
  enum class SceneName : int {
    MainMenu = 0,
    LevelSelection = 1,
    PlayerSelection = 2,
    Gameplay = 3,
    Store = 4,
    Paused = 5,
    LevelComplete = 6,
    LevelFail = 7,
    MidScene1 = 8,
    MidScene2 = 9,
    MidScene3 = 10,
  };
  enum class Consent : int { Granted = 0, Revoked = 1, Default = 2 };
  enum class BannerPosition : int {
    Top_Center = 0,
    Top_Right = 1,
    Top_Left = 2,
    Bottom_Center = 3,
    Bottom_Right = 4,
    Bottom_Left = 5,
  };
  enum class BannerSize : int { Banner = 0, SmartBanner = 1 };
  enum class Platforms : int { Google = 0, Apple = 1 };
  enum class LogLevel : int { None = 0, Full = 1 };
  enum class InitializiationType : int { Auto = 0, OnDemad = 1 };

  using InterstitialAdType = OrvaneAdsData::InterstitialAdType;
  using RewardedAdType = OrvaneAdsData::RewardedAdType;
  using BannerAdType = OrvaneAdsData::BannerAdType;
  using NativeAdType = OrvaneAdsData::NativeAdType;

  // Networks tried in order, then the fail-over.
  struct Interstitial {
    std::vector<InterstitialAdType> sequence;
    InterstitialAdType failOver{};
  };
  struct Rewarded {
    std::vector<RewardedAdType> sequence;
    RewardedAdType failOver{};
  };
  // Only the first network of `sequence` is ever asked; `failOver` serves when it
  // is empty. `Enable` is carried but a banner request is served whatever it says.
  struct Banner {
    bool Enable = false;
    NetworkType::BannerSize BannerSize = NetworkType::BannerSize::Banner;
    BannerPosition bannerPosition = BannerPosition::Top_Center;
    std::vector<BannerAdType> sequence;
    BannerAdType failOver{};
  };
  struct NativeAd {
    bool _enable = false;
    NativeAdType sequence{};
  };
  struct IconAd {
    bool _enable = false;
    glm::vec2 _size{0.0f};  // width, height of the icon widget
  };
  // One placement entry; its index in the sequence is the ad scene id.
  struct SceneSequence {
    SceneName sceneName = SceneName::MainMenu;
    Interstitial interstitial;
    Rewarded rewarded;
    Banner banner;
    NativeAd nativeAd;
    IconAd iconAd;
  };
  // State of the house interstitial; carried in the configuration, unused by the layer.
  struct Orvane {
    hv::Ref<hv::SceneObject> Interstitial;
    bool isLoaded = false;
  };
};

}  // namespace harvona::Orvane::Base
