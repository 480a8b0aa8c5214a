/*
 * Turns the sandbox's list of ads into UI objects and keeps them in step with it, once a frame.
 * Each pass drops views whose ad or object has gone, builds views for new ads, refreshes them all
 * and then holds or frees the game's time and sound. Input goes the other way: the buttons name a
 * control method, which passes the ad's id to the sandbox's screen, and the result shows in a
 * later refresh. Views are keyed by ad id and hold references to their objects, which are checked
 * before use.
 */
#include "sdks/sandbox/presenter.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_rect.h"
#include "sdks/sandbox/sandbox.h"

namespace hv::sdks {

namespace {

// Above every canvas the game has.
constexpr int kSortingOrder = 32000;
// Banner sizes are in the phone's points: a landscape phone is 360 points high.
constexpr float kPhonePointsHigh = 360.0f;

const glm::vec4 kCurtain{0.07f, 0.08f, 0.11f, 1.0f};
const glm::vec4 kCreative{0.16f, 0.42f, 0.78f, 1.0f};
const glm::vec4 kBannerColour{1.0f, 0.92f, 0.55f, 1.0f};
const glm::vec4 kMark{1.0f, 0.85f, 0.2f, 1.0f};
const glm::vec4 kInk{0.1f, 0.1f, 0.1f, 1.0f};

// Reuses the object's UiRect if it has one, so it serves both to build an object and to move it
// again each frame.
UiRect& rect(SceneObject& o, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pivot, glm::vec2 position,
             glm::vec2 size) {
  auto* r = o.getComponent<UiRect>();
  if (!r) r = &o.addComponent<UiRect>();
  r->anchorMin = anchorMin;
  r->anchorMax = anchorMax;
  r->pivot = pivot;
  r->anchoredPosition = position;
  r->sizeDelta = size;
  return *r;
}

Text& label(World& world, SceneObject& parent, const char* name, std::string text, int fontSize, glm::vec4 colour,
            glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
  SceneObject& o = world.createObject(name, &parent);
  // Both anchors are the same point, so the size is absolute and does not stretch with the parent.
  rect(o, anchor, anchor, {0.5f, 0.5f}, position, size);
  auto& t = o.addComponent<Text>();
  t.text = std::move(text);
  t.fontSize = fontSize;
  t.color = colour;
  return t;
}

// The call is found by name: the method text must match one registered in
// SandboxAdControl::staticType(), and the control object must carry that component.
void bind(World& world, SceneObject& o, SceneObject& control, const char* method) {
  auto& b = o.addComponent<Button>();
  Binding call;
  call.target = &control;
  call.component = SandboxAdControl::staticType().name;
  call.method = method;
  b.onClick.push_back(std::move(call));
}

std::string kindName(AdFormat f) {
  switch (f) {
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded video";
    case AdFormat::Banner: return "banner";
    case AdFormat::Native: return "native ad";
  }
  return "ad";
}

// Anchor and pivot of a banner position: the corner or edge it sits on.
glm::vec2 bannerAnchor(const std::string& position) {
  // The name is read by its prefix and suffix: "TopLeft" gives {0, 1} and "Bottom" gives {0.5, 0}.
  // A name with none of these parts lands at the bottom centre.
  const float y = position.rfind("Top", 0) == 0 ? 1.0f : 0.0f;
  float x = 0.5f;
  if (position.size() > 4 && position.substr(position.size() - 4) == "Left") x = 0.0f;
  if (position.size() > 5 && position.substr(position.size() - 5) == "Right") x = 1.0f;
  return {x, y};
}

}  // namespace

// ---------------------------------------------------------------- controls

void SandboxAdControl::Close() { Sandbox::instance().screen().close(static_cast<uint64_t>(adId)); }
// Goes by id rather than by a pointer to the ad, so the button does not depend on the ad's
// lifetime.
void SandboxAdControl::Click() { Sandbox::instance().screen().click(static_cast<uint64_t>(adId)); }
void SandboxAdControl::Skip() { Sandbox::instance().screen().skip(static_cast<uint64_t>(adId)); }

// The method names given here are the ones bind() writes into the buttons; rename both together.
const TypeInfo& SandboxAdControl::staticType() {
  static const TypeInfo info = TypeBuilder<SandboxAdControl>("SandboxAdControl")
                                   .field("adId", &SandboxAdControl::adId)
                                   .method("Close", &SandboxAdControl::Close)
                                   .method("Click", &SandboxAdControl::Click)
                                   .method("Skip", &SandboxAdControl::Skip)
                                   .build();
  return info;
}

void SandboxAdTouch::pointerClick(const PointerEvent&) { Sandbox::instance().screen().click(static_cast<uint64_t>(adId)); }

const TypeInfo& SandboxAdTouch::staticType() {
  static const TypeInfo info = TypeBuilder<SandboxAdTouch>("SandboxAdTouch").field("adId", &SandboxAdTouch::adId).build();
  return info;
}



// ---------------------------------------------------------------- drawing

SceneObject* Presenter::root(World& world) {
  if (root_) return root_.get();
  // Without a scene there is nowhere to create the canvas; sync() then leaves the ad undrawn and
  // tries again next frame.
  if (!world.currentScene()) return nullptr;
  SceneObject& r = world.createObject(kAdCanvasName);
  auto& canvas = r.addComponent<Canvas>();
  canvas.sortingOrder = kSortingOrder;
  rect(r, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  // Later siblings draw over earlier ones: a full-screen ad covers the banners.
  for (const char* layer : {"Banners", "FullScreen"})
    rect(world.createObject(layer, &r), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  world.keepAcrossLoads(r);
  root_ = &r;
  return &r;
}

// Creates the objects for one ad and leaves what changes over time to update(), which sync() calls
// straight afterwards. That is why the close and skip buttons can be built active: they are hidden
// in the same pass if it is too early for them.
Presenter::View Presenter::build(World& world, SceneObject& root, const ScreenAd& ad) {
  View v;
  // The index follows the order in which root() creates the layers: 0 for banners, 1 for
  // full-screen ads.
  SceneObject& o = world.createObject("TestAd" + std::to_string(ad.id), root.child(ad.fullScreen ? 1 : 0));
  auto& control = o.addComponent<SandboxAdControl>();
  control.adId = static_cast<int>(ad.id);
  v.object = &o;
  if (!ad.fullScreen) {
    auto& bg = o.addComponent<Image>();
    bg.color = kBannerColour;
    bind(world, o, o, "Click");
    Text& t = label(world, o, "Label", "Test Ad - " + ad.network + " banner", 18, kInk, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // Replaces the zero-sized rectangle from label() with one that fills the banner, so the text
    // follows its size.
    rect(t.object(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // Must be set before placeBanner(), which scales the label's font through it.
    v.countdown = &t;
    placeBanner(world, v, ad);
    return v;
  }
  rect(o, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  auto& curtain = o.addComponent<Image>();
  curtain.color = kCurtain;  // stops every touch from reaching the game below
  SceneObject& creative = world.createObject("Creative", &o);
  // The anchors span 60% of the width and half the height, so the creative scales with its parent.
  rect(creative, {0.2f, 0.22f}, {0.8f, 0.72f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  creative.addComponent<Image>().color = kCreative;
  bind(world, creative, o, "Click");
  label(world, creative, "Advertiser", "Your app here", 40, glm::vec4(1.0f), {0.5f, 0.5f}, {0, 0}, {600, 80});
  label(world, o, "Badge", "Test Ad", 64, kMark, {0.5f, 0.88f}, {0, 0}, {600, 90});
  label(world, o, "Network", ad.network + " " + kindName(ad.format), 36, glm::vec4(1.0f), {0.5f, 0.78f}, {0, 0},
        {800, 60});
  v.countdown = &label(world, o, "Countdown", "", 32, glm::vec4(0.85f, 0.85f, 0.85f, 1.0f), {0.5f, 0.12f}, {0, 0},
                       {800, 60});
  if (ad.format == AdFormat::Rewarded) {
    SceneObject& bar = world.createObject("Progress", &o);
    // Both anchors share one height and the pivot is the top edge, so the bar hangs 4 units below
    // the creative's band and is 10 units thick.
    rect(bar, {0.2f, 0.2f}, {0.8f, 0.2f}, {0.5f, 1.0f}, {0, -4}, {0, 10});
    auto& fill = bar.addComponent<Image>();
    fill.color = kMark;
    fill.filled = true;
    fill.setFillAmount(0.0f);
    // Keeps the bar from taking touches itself.
    fill.raycastTarget = false;
    v.progress = &fill;
  }
  SceneObject& close = world.createObject("Close", &o);
  // Anchor and pivot are both the top right corner, so the offset is a margin of 24 units from
  // each edge.
  rect(close, {1, 1}, {1, 1}, {1, 1}, {-24, -24}, {120, 72});
  close.addComponent<Image>().color = glm::vec4(0.92f, 0.92f, 0.92f, 1.0f);
  bind(world, close, o, "Close");
  label(world, close, "Label", "Close", 30, kInk, {0.5f, 0.5f}, {0, 0}, {120, 72});
  v.close = &close;
  if (ad.skippable) {
    SceneObject& skip = world.createObject("Skip", &o);
    rect(skip, {1, 0}, {1, 0}, {1, 0}, {-24, 24}, {160, 72});
    skip.addComponent<Image>().color = glm::vec4(0.92f, 0.92f, 0.92f, 1.0f);
    bind(world, skip, o, "Skip");
    label(world, skip, "Label", "Skip", 30, kInk, {0.5f, 0.5f}, {0, 0}, {160, 72});
    v.skip = &skip;
  }
  return v;
}

// Phone points follow the screen's short side, so a banner keeps its share of the
// screen however the window is sized.
void Presenter::placeBanner(World& world, View& v, const ScreenAd& ad) {
  // On a 1280 by 720 screen the short side gives 720 / 360 = 2 units per point, so a banner 50
  // points high becomes 100 units and its label's font size 30.
  const float shortSide = static_cast<float>(std::min(world.services.screenWidth(), world.services.screenHeight()));
  const float dp = shortSide / kPhonePointsHigh;
  const glm::vec2 at = bannerAnchor(ad.position);
  const float h = ad.height * dp;
  // An explicit x wins over the named side, and only the top or bottom edge is still taken from
  // the position. Otherwise a width of 0 means the full width of the screen, and any other width
  // is centred or put in a corner by the anchor.
  if (ad.placedAtX)
    rect(*v.object, {0.0f, at.y}, {0.0f, at.y}, {0.0f, at.y}, {static_cast<float>(ad.x) * dp, 0.0f},
         {ad.width * dp, h});
  else if (ad.width == 0)
    rect(*v.object, {0.0f, at.y}, {1.0f, at.y}, {0.5f, at.y}, {0, 0}, {0.0f, h});
  else
    rect(*v.object, at, at, at, {0, 0}, {ad.width * dp, h});
  if (v.countdown) v.countdown->fontSize = static_cast<int>(std::round(15 * dp));
}

void Presenter::update(View& v, const Screen& screen, const ScreenAd& ad, World& world) {
  if (v.object->activeSelf() != ad.visible) v.object->setActive(ad.visible);
  if (!ad.fullScreen) {
    // Repeated every frame, so a resized window or a moved ad takes effect without rebuilding the
    // view.
    placeBanner(world, v, ad);
    return;
  }
  // One condition drives both buttons, so skip appears together with close.
  const bool closable = screen.closable(ad);
  if (v.close && v.close->activeSelf() != closable) v.close->setActive(closable);
  if (v.skip && v.skip->activeSelf() != closable) v.skip->setActive(closable);
  // The length check avoids a division by zero. With 2 of 5 seconds left the bar is filled to 0.6.
  if (v.progress && ad.videoLength > 0.0)
    v.progress->setFillAmount(static_cast<float>(1.0 - screen.secondsLeft(ad) / ad.videoLength));
  if (!v.countdown) return;
  // Rounds up, so 2.3 seconds read as 3 and 0 appears only when the time is over. The tiny
  // subtraction stops a rounding error just above 2 from showing as 3.
  const int left = static_cast<int>(std::ceil(screen.secondsLeft(ad) - 1e-9));
  std::string text;
  if (ad.format == AdFormat::Rewarded)
    text = ad.rewardPaid ? "Reward earned" : "Reward in " + std::to_string(left) + " s";
  else if (!closable)
    text = "You can close this ad in " + std::to_string(left) + " s";
  // Also clears the line: a closable ad that is not rewarded leaves the text empty.
  v.countdown->text = text;
}

void Presenter::sync(World& world, Screen& screen) {
  screen.updateNative();
  // Views of ads that have gone.
  for (auto it = views_.begin(); it != views_.end();) {
    // An object can be destroyed while its ad lives on. Its view is dropped here as well, and the
    // loop below builds a new one in the same pass.
    if (!screen.find(it->first) || !it->second.object) {
      if (it->second.object) world.destroy(*it->second.object);
      it = views_.erase(it);
    } else {
      ++it;
    }
  }
  bool fullScreen = false;
  for (const ScreenAd& ad : screen.ads()) {
    if (ad.format == AdFormat::Native) continue;  // drawn by the game's own widgets
    // A hidden full-screen ad does not hold the game.
    fullScreen = fullScreen || (ad.fullScreen && ad.visible);
    auto it = views_.find(ad.id);
    if (it == views_.end()) {
      SceneObject* r = root(world);
      if (!r) continue;
      it = views_.emplace(ad.id, build(world, *r, ad)).first;
    }
    update(it->second, screen, ad, world);
  }
  hold(world, fullScreen);
}

// Called every frame with the current state; holding_ marks the change between held and free.
void Presenter::hold(World& world, bool fullScreen) {
  world.input.setCovered(fullScreen);
  if (fullScreen) {
    // What the game sets meanwhile is what comes back afterwards.
    if (!holding_ || world.time.timeScale != 0.0f) heldTimeScale_ = world.time.timeScale;
    if (!holding_ || !world.listener.pause) heldPause_ = world.listener.pause;
    holding_ = true;
    world.time.timeScale = 0.0f;
    // Set after the saving above, which would otherwise record the hold's own values as the
    // game's.
    world.listener.pause = true;
  } else if (holding_) {
    // Restores once, on the first pass without a full-screen ad; after that the game's own
    // settings are left alone.
    holding_ = false;
    world.time.timeScale = heldTimeScale_;
    world.listener.pause = heldPause_;
  }
}

void Presenter::release(World& world) {
  for (auto& [id, v] : views_)
    if (v.object) world.destroy(*v.object);
  views_.clear();
  // Lifts the input cover and gives back time and sound. The canvas itself stays, and with the
  // views cleared a later sync() builds them anew for ads still listed.
  hold(world, false);
}

}  // namespace hv::sdks
