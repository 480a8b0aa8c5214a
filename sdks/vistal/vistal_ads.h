#pragma once
// The Vistal sandbox: the video-ad SDK surface the Vistal adapters call, in test
// mode. One process-wide advertisement service addressed by placement id, one
// set of listeners hearing every placement, and a banner with its own load and
// show options. Loads answer on the network's own thread after the configured
// latency; a placement whose id names "rewarded" (any case) is a rewarded video,
// banner loads are banners, every other placement is an interstitial video.
// Every call that asks something of the network, and every metadata record, is
// recorded in Sandbox::requests() under the network "Vistal".
#include <map>
#include <memory>
#include <string>

#include "sdks/sandbox/sdk_event.h"

namespace hv::sdks::vistal {

inline constexpr const char* kNetwork = "Vistal";

enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };
const char* resultName(ShowResult result);  // "Failed", "Skipped", "Finished"

// Hears every placement of the network. Called on the host's main loop (or the
// network's thread when there is no host).
class Listener {
public:
  virtual ~Listener() = default;
  virtual void OnVistalAdsReady(const std::string& placementId) = 0;
  virtual void OnVistalAdsDidError(const std::string& message) = 0;
  virtual void OnVistalAdsDidStart(const std::string& placementId) = 0;
  virtual void OnVistalAdsDidFinish(const std::string& placementId, ShowResult showResult) = 0;
};

// Settings handed to the SDK: a category ("gdpr") and its keys' values.
class MetaData {
public:
  explicit MetaData(std::string category) : category_(std::move(category)) {}
  MetaData& Set(std::string key, std::string value) {
    values_[std::move(key)] = std::move(value);
    return *this;
  }
  const std::string& category() const { return category_; }
  const std::map<std::string, std::string>& values() const { return values_; }

private:
  std::string category_;
  std::map<std::string, std::string> values_;
};

class Advertisement {
public:
  // True from the first Initialize on.
  static bool IsInitialized();
  static void Initialize(const std::string& gameId);
  static void SetMetaData(const MetaData& metaData);
  // A listener is not owned; remove it before it goes.
  static void AddListener(Listener& listener);
  static void RemoveListener(Listener& listener);
  // Announces OnVistalAdsReady when filled, OnVistalAdsDidError when not (or
  // before Initialize). A load of a placement already loading adds nothing.
  static void Load(const std::string& placementId);
  static bool IsReady(const std::string& placementId);
  // Not ready: OnVistalAdsDidError, then OnVistalAdsDidFinish with Failed. Shown:
  // OnVistalAdsDidStart, and when the video goes OnVistalAdsDidFinish with
  // Finished (a rewarded video that ran to its end, an interstitial closed) or
  // Skipped (skipped, or a rewarded video closed early). A shown placement is
  // used up until it loads again.
  static void Show(const std::string& placementId);
};

enum class BannerPosition { TOP_LEFT, TOP_CENTER, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_CENTER, BOTTOM_RIGHT };
const char* positionName(BannerPosition position);  // "TOP_LEFT", ...

// The banner's load options: one load callback, any number of error handlers.
struct BannerLoadOptions {
  std::function<void()> loadCallback;
  SdkEvent<const std::string&> errorCallback;
};

struct BannerOptions {
  SdkEvent<> showCallback, hideCallback, clickCallback;
};

// The network's one banner, 320 x 50 points.
class Banner {
public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 50;
  // Where the next banner shown goes.
  static void SetPosition(BannerPosition position);
  static void Load(const std::string& placementId, std::shared_ptr<BannerLoadOptions> options);
  // Shows the loaded banner of that placement; before its load filled it does nothing.
  static void Show(const std::string& placementId, std::shared_ptr<BannerOptions> options);
  // Takes it off the screen; destroyed, it must be loaded again before it shows.
  static void Hide(bool destroy = false);
  static bool IsLoaded();
};

}  // namespace hv::sdks::vistal
