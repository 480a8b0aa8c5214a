#pragma once
// What the mediation controller asks of an adapter: one base per kind of ad,
// each adapter serving one network for one kind. Adapters are created without
// arguments by their class name (validator.h), initialised once each, and live
// as long as the registry. Every operation runs on the main loop; an adapter
// brings its SDK's events there itself (main_loop.h).
#include <any>
#include <functional>
#include <string>

#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "game/ads/config/network_type.h"
#include "engine/core/event.h"

namespace harvona::Orvane::Base {

// What a debugging tool may read of an adapter: the last SDK event and error it
// reported. Adapters write it as they log; nothing else depends on it.
class AdapterStatus {
public:
  virtual ~AdapterStatus() = default;
  const std::string& lastEvent() const { return lastEvent_; }
  const std::string& lastError() const { return lastError_; }
  void noteEvent(std::string line) { lastEvent_ = std::move(line); }
  void noteError(std::string line) {
    lastEvent_ = line;
    lastError_ = std::move(line);
  }

private:
  std::string lastEvent_;
  std::string lastError_;
};

class InterstitialBase : public hv::Object, public AdapterStatus {
public:
  virtual void Initialize(std::string id, std::string appId, NetworkType::Consent consent) = 0;
  virtual void LoadAd() = 0;
  virtual void ShowAd() = 0;
  virtual bool isAdLoaded() = 0;
};

class RewardedBase : public hv::Object, public AdapterStatus {
public:
  using AdCompleted = std::function<void()>;
  using AdLoaded = std::function<void()>;

  // Class-wide, raised by every rewarded adapter: a view earned its reward, and
  // a video is ready.
  static hv::Event<> OnAdCompleted;
  static hv::Event<> OnAdLoaded;

  virtual void Initialize(std::string id, std::string appId, NetworkType::Consent consent) = 0;
  virtual void LoadAd() = 0;
  virtual void ShowAd() = 0;
  virtual bool isAdLoaded() = 0;
};

class BannerBase : public hv::Object, public AdapterStatus {
public:
  virtual void Initialize(std::string id, std::string appId, NetworkType::Consent consent) = 0;
  virtual void LoadAd(NetworkType::BannerSize bannerSize, NetworkType::BannerPosition bannerPosition) = 0;
  virtual void HideAd() = 0;

  // The network's own size and position types differ per adapter, and C++ has no
  // virtual member templates: the pair is generic here and reads one type-erased
  // slot each, which the adapter fills with its SDK's value.
  template <class T, class T1>
  T GetAdSize(T1 bannerSize) {
    return std::any_cast<T>(adSize(bannerSize));
  }
  template <class T, class T1>
  T GetAdPosition(T1 bannerPosition) {
    return std::any_cast<T>(adPosition(bannerPosition));
  }

protected:
  virtual std::any adSize(NetworkType::BannerSize bannerSize) = 0;
  virtual std::any adPosition(NetworkType::BannerPosition bannerPosition) = 0;
};

class NativeBase : public hv::Object, public AdapterStatus {
public:
  virtual void Initialize(std::string id, std::string appId, NetworkType::Consent consent) = 0;
  // Any widget may be null; the ad fills those that are given.
  virtual void LoadAd(hv::SceneObject* registerObject, hv::Image* adIcon, hv::Image* adChoices, hv::Text* adHeadline,
                      hv::Text* adCallToAction) = 0;
  virtual void HideAd() = 0;
};

}  // namespace harvona::Orvane::Base
