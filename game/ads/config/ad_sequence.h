#pragma once
// The ad configuration asset, loaded once from the app's resources by the name
// "Ad Sequence" and shared by every reader of the ad layer. Main loop only.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/services/resources.h"
#include "engine/services/services.h"
#include "game/ads/config/network_type.h"

namespace harvona::Orvane::SO {

class AdSequence {
public:
  static constexpr const char* databaseName = "Ad Sequence";
  static constexpr const char* docUrl = "https://docs.harvona.games/orvane";
  // The house interstitial's template, copied by CreateInterstitial.
  static constexpr const char* interstitialTemplate = "OrvaneInterstitial";

  Base::NetworkType::Consent consent = Base::NetworkType::Consent::Default;
  bool hideAds = false;  // true turns every ad operation into a no-op
  Base::NetworkType::InitializiationType Init = Base::NetworkType::InitializiationType::Auto;
  Base::NetworkType::LogLevel logType = Base::NetworkType::LogLevel::None;
  std::string GameName;
  std::string PackageName;
  Base::NetworkType::Platforms platform = Base::NetworkType::Platforms::Google;
  std::vector<Base::NetworkType::SceneSequence> sequence;  // index = ad scene id
  OrvaneAdsData::AdIds adIds;
  std::string _icon;          // picture resource of icon ads; empty turns them off
  std::string _interstitial;  // picture of the house interstitial
  std::string _url;           // opened when an icon ad is pressed

  // A copy of the house-interstitial template under `Parent`; null (logged) when
  // the content has no such template.
  static hv::SceneObject* CreateInterstitial(hv::SceneObject& Parent);
  // Whether the interstitial adapter class of each network is built in.
  static bool ValidateAdmob();
  static bool ValidateAudienceNetwork();
  static bool ValidateVistalAds();
  static bool ValidateOrvane();
  // Whether any entry names the network as an interstitial, in its sequence or as its fail-over.
  bool validateSequence(OrvaneAdsData::InterstitialAdType interstitialAdType) const;
  // Entry 0's icon switch; false without entries.
  bool validateIconAd() const;
  // Through the platform's URL opener (BindServices); unbound, an error line.
  static void OpenUrl(const std::string& url);
  static void GoToDoc();

  // The shared asset, loaded from the bound resources on first use. When it
  // cannot be loaded, one error line says why and a stand-in with ads hidden
  // is returned (and kept, so the error is not repeated) until Unload or a
  // different resource folder is bound. Unbound, the stand-in is returned quietly.
  static AdSequence& Instance();
  // Whether Instance holds the asset read from the resources.
  static bool Loaded();
  // The resources Instance loads from; binding another folder drops what is held.
  static void BindResources(const hv::Resources& resources);
  // The platform OpenUrl goes through; the controller binds its world's, nullptr unbinds.
  static void BindServices(hv::Services* services);
  // Drops the held asset; the next Instance loads again.
  static void Unload();

  // Reads the asset from its JSON text; on failure `error` says where and why.
  static std::optional<AdSequence> Parse(std::string_view json, std::string& error);
  // Reads databaseName from `resources`; on failure `error` says why.
  static std::optional<AdSequence> Load(const hv::Resources& resources, std::string& error);
};

}  // namespace harvona::Orvane::SO
