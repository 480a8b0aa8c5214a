#pragma once
// Scripts that bring ads into a screen without code of the screen itself: each
// acts when its own object is shown or hidden, and asks the mediation
// controller (orvane_ads_mediation.h) for everything. With no controller they
// do nothing, so a screen opened on its own (tests, tools) still works.
#include <string>
#include <vector>

#include "engine/core/task.h"
#include "engine/core/type.h"
#include "engine/ui/graphic.h"

namespace harvona::Orvane {

// Starts the ad layer: grants consent, then initialises the controller. Belongs
// in the first scene that uses ads when the configuration's `Init` is `OnDemad`.
class OrvaneAds : public hv::Component {
  HV_TYPE(OrvaneAds, hv::Component)
public:
  void onCreate() override;
};

// Turns its own image object into the icon ad of ad scene id `SequenceIndex`
// while the object is showing.
class IconAd : public hv::Component {
  HV_TYPE(IconAd, hv::Component)
public:
  int SequenceIndex = 0;

  void ShowIconAd();
  void HideIconAd();

  void onEnable() override { ShowIconAd(); }
  void onDisable() override;
};

// A panel the native network fills while it is showing; `RegisterObject` stays
// hidden until an ad has loaded.
class NativeAd : public hv::Component {
  HV_TYPE(NativeAd, hv::Component)
public:
  int SequenceID = 0;
  hv::Ref<hv::SceneObject> RegisterObject;
  hv::Ref<hv::Image> adIcon;
  hv::Ref<hv::Image> adChoices;
  hv::Ref<hv::Text> adHeadline;
  hv::Ref<hv::Text> adCallToAction;

  void ShowNativeAd();
  void HideNativeAd();

  void onEnable() override { ShowNativeAd(); }
  void onDisable() override { HideNativeAd(); }
};

// A promotion button cycling through `icons` (each with the link of the same
// index in `urls`) every `time_to_change` seconds of real time, so a paused game
// keeps cycling; every showing starts again from the first picture.
class IconPromotions : public hv::Component {
  HV_TYPE(IconPromotions, hv::Component)
public:
  float time_to_change = 5.0f;
  hv::Ref<hv::Image> icon_sprite;
  std::vector<std::string> icons;  // picture resources
  std::vector<std::string> urls;
  std::string current_url;

  // The button's press: opens the link of the picture shown now.
  void urls_btn_clicked();

  void onEnable() override;

private:
  hv::Task change_urls();
  void showEntry(size_t i);
};

}  // namespace harvona::Orvane
