#include "game/ads/placements/ad_widgets.h"

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "game/ads/orvane_ads_mediation.h"

namespace harvona::Orvane {

void OrvaneAds::onCreate() {
  OrvaneAdsMediation* ads = OrvaneAdsMediation::Instance();
  // The scene carrying this comes back on every visit, and the layer may have
  // been started already with a consent of its own: a second start would only
  // write an error line, and granting now would overrule that consent.
  if (!ads || ads->isInitialized()) return;
  ads->GrantConsent();
  ads->Initialize();
}

void IconAd::ShowIconAd() {
  if (auto* ads = OrvaneAdsMediation::Instance()) ads->ShowIconAd(&object(), SequenceIndex);
}

void IconAd::HideIconAd() {
  if (auto* ads = OrvaneAdsMediation::Instance()) ads->HideIconAd(&object());
}

void IconAd::onDisable() {
  // Hidden with its panel, the icon keeps its own flag: clearing it would keep
  // the icon away when the panel comes back.
  if (object().activeSelf()) return;
  HideIconAd();
}

void NativeAd::ShowNativeAd() {
  if (RegisterObject) RegisterObject->setActive(false);
  if (auto* ads = OrvaneAdsMediation::Instance())
    ads->ShowNativeAd(SequenceID, RegisterObject.get(), adIcon.get(), adChoices.get(), adHeadline.get(),
                      adCallToAction.get());
}

void NativeAd::HideNativeAd() {
  if (auto* ads = OrvaneAdsMediation::Instance()) ads->HideNativeAd();
}

void IconPromotions::onEnable() {
  // Without pictures there is nothing to cycle, and no index to draw from.
  if (icons.empty()) return;
  showEntry(0);
  startTask(change_urls());
}

void IconPromotions::showEntry(size_t i) {
  if (icon_sprite) icon_sprite->sprite = icons[i];
  // A picture without a link opens nothing rather than a neighbour's link.
  current_url = i < urls.size() ? urls[i] : std::string();
}

hv::Task IconPromotions::change_urls() {
  // The engine drops this task when the object is hidden.
  co_await hv::realSeconds(time_to_change);
  showEntry(static_cast<size_t>(world().services.random().range(0, static_cast<int>(icons.size()))));
  startTask(change_urls());
}

void IconPromotions::urls_btn_clicked() { world().services.openUrl(current_url); }

const hv::TypeInfo& OrvaneAds::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<OrvaneAds>("Orvane.OrvaneAds").build();
  return info;
}

const hv::TypeInfo& IconAd::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<IconAd>("Orvane.IconAd")
                                       .field("SequenceIndex", &IconAd::SequenceIndex)
                                       .method("ShowIconAd", &IconAd::ShowIconAd)
                                       .method("HideIconAd", &IconAd::HideIconAd)
                                       .build();
  return info;
}

const hv::TypeInfo& NativeAd::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<NativeAd>("Orvane.NativeAd")
                                       .field("SequenceID", &NativeAd::SequenceID)
                                       .field("RegisterObject", &NativeAd::RegisterObject)
                                       .field("adIcon", &NativeAd::adIcon)
                                       .field("adChoices", &NativeAd::adChoices)
                                       .field("adHeadline", &NativeAd::adHeadline)
                                       .field("adCallToAction", &NativeAd::adCallToAction)
                                       .method("ShowNativeAd", &NativeAd::ShowNativeAd)
                                       .method("HideNativeAd", &NativeAd::HideNativeAd)
                                       .build();
  return info;
}

const hv::TypeInfo& IconPromotions::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<IconPromotions>("Orvane.IconPromotions")
                                       .field("time_to_change", &IconPromotions::time_to_change)
                                       .field("icon_sprite", &IconPromotions::icon_sprite)
                                       .field("icons", &IconPromotions::icons)
                                       .field("urls", &IconPromotions::urls)
                                       .field("current_url", &IconPromotions::current_url)
                                       .method("urls_btn_clicked", &IconPromotions::urls_btn_clicked)
                                       .build();
  return info;
}

}  // namespace harvona::Orvane
