#pragma once
// Draws the sandbox ads on screen with the engine's UI objects, so the window,
// screenshots, taps and the driver's clicks all reach them the usual way: a
// canvas above everything, kept across scene loads. A full-screen test ad names
// its network and shows its close button (and a skip button where the network
// allows one) after its delay; a rewarded video
// counts down to its reward. While a full-screen ad shows, the game stands still
// and its sound pauses; what the game had before comes back when it goes.
#include <cstdint>
#include <map>

#include "engine/core/type.h"
#include "engine/core/ref.h"
#include "engine/ui/pointer_events.h"

namespace hv {
class World;
class Text;
class Image;
}  // namespace hv

namespace hv::sdks {

class Screen;
struct ScreenAd;

// The buttons of a drawn ad call these by name.
class SandboxAdControl : public Component {
  HV_TYPE(SandboxAdControl, Component)
public:
  int adId = 0;
  void Close();
  void Click();
  void Skip();
};

// Put on an object the game registered as a native ad's view: a tap on it is a
// click on the ad, as the SDK counts it. A handler of the game's own on the
// object comes first.
class SandboxAdTouch : public Component, public PointerHandler {
  HV_TYPE(SandboxAdTouch, Component)
public:
  int adId = 0;
  void pointerClick(const PointerEvent&) override;
};

// The name of the canvas that holds the drawn ads.
inline constexpr const char* kAdCanvasName = "SandboxAds";

class Presenter {
public:
  // Once a frame, after the game's own updates and before drawing.
  void sync(World& world, Screen& screen);
  // Gives back what a full-screen ad held (the world is going, or the host changes).
  void release(World& world);

private:
  struct View {
    Ref<SceneObject> object;
    Ref<SceneObject> close;
    Ref<SceneObject> skip;  // videos the network lets the player skip
    Ref<Text> countdown;  // banners: their label
    Ref<Image> progress;  // rewarded videos: how much has run
  };
  SceneObject* root(World& world);
  View build(World& world, SceneObject& root, const ScreenAd& ad);
  void update(View& view, const Screen& screen, const ScreenAd& ad, World& world);
  void hold(World& world, bool fullScreen);
  static void placeBanner(World& world, View& view, const ScreenAd& ad);

  Ref<SceneObject> root_;
  std::map<uint64_t, View> views_;
  // The game's time scale and sound pause while a full-screen ad holds them.
  bool holding_ = false;
  float heldTimeScale_ = 1.0f;
  bool heldPause_ = false;
};

}  // namespace hv::sdks
