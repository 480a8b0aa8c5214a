#pragma once
// The sandbox ads that are on screen now: full-screen test ads (interstitials,
// rewarded videos) and banners. Networks put an ad here when the game shows it
// and hear back when the player closes, clicks or watches it; the presenter
// draws what is here and the driver lists and works it. Main loop only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "sdks/sandbox/behaviour.h"

namespace hv::sdks {

struct ScreenAd {
  uint64_t id = 0;
  std::string network;
  AdFormat format = AdFormat::Interstitial;
  std::string adUnitId;
  bool fullScreen = true;
  // Full-screen ads: seconds before the close button appears; rewarded videos:
  // the length of the video, which pays when it has run.
  double closeDelay = 0.0;
  double videoLength = 0.0;
  double shownAt = 0.0;     // screen clock
  bool rewardPaid = false;
  // Full-screen ads: the player may skip once the close delay has run.
  bool skippable = false;
  // Banners: points (0 width: the full screen width) and where.
  int width = 0;
  int height = 0;
  std::string position;
  // Banners placed by an offset from the screen's left edge, in points, instead
  // of by their position's corner or centre; it may put them off the screen.
  bool placedAtX = false;
  double x = 0.0;
  bool visible = true;
  // Native ads: the game's objects registered as the ad's views; the ad counts
  // as shown while one of them is active in the hierarchy.
  std::vector<Ref<SceneObject>> views;
  bool impressionCounted = false;
};

struct ScreenAdHooks {
  std::function<void()> closed;    // the ad left the screen (close, skip, watched to the end)
  std::function<void()> clicked;
  std::function<void()> rewarded;  // the video ran to its end
  std::function<void()> impression;  // first seen
  std::function<void()> skipped;     // the player skipped it; closed follows
};

class Screen {
public:
  uint64_t present(ScreenAd ad, ScreenAdHooks hooks);
  // Takes an ad off without telling its network (a banner destroyed by the game).
  bool remove(uint64_t id);
  bool setVisible(uint64_t id, bool visible);
  // Native ads: `object` becomes one of the ad's views, taken from any other native
  // ad that had it; an ad left without views goes.
  bool addView(uint64_t id, SceneObject& object);
  // Native ads: visible while a view is active in the hierarchy; the first time
  // counts the impression.
  void updateNative();

  // The player's side. False when no such ad or the action does not apply now
  // (the close button of a full-screen ad is not there yet).
  bool close(uint64_t id);
  // A rewarded video runs to its end and pays; then closes. Other full-screen ads close.
  bool watchToEnd(uint64_t id);
  // Closes at once, whatever the delay; a rewarded video pays nothing.
  bool skip(uint64_t id);
  bool click(uint64_t id);

  // Seconds of the screen clock (the host's unscaled time); pays a rewarded video
  // whose length has run.
  void advance(double now);
  double now() const { return now_; }
  bool closable(const ScreenAd& ad) const { return now_ - ad.shownAt >= ad.closeDelay - 1e-9; }
  // Rewarded videos: until they pay; other full-screen ads: until they can close.
  double secondsLeft(const ScreenAd& ad) const;
  double closeIn(const ScreenAd& ad) const;

  const std::vector<ScreenAd>& ads() const { return ads_; }
  const ScreenAd* find(uint64_t id) const;
  // The topmost full-screen ad, or null.
  const ScreenAd* fullScreenAd() const;
  void clear();

private:
  ScreenAd* findMutable(uint64_t id);
  void pay(uint64_t id);
  void closeNow(uint64_t id);

  std::vector<ScreenAd> ads_;
  std::vector<ScreenAdHooks> hooks_;  // beside ads_, same order
  uint64_t next_ = 1;
  double now_ = 0.0;
};

}  // namespace hv::sdks
