#include "game/ads/config/ad_sequence.h"

#include <initializer_list>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/json_record.h"
#include "engine/content/json_scene_source.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/ads/base/validator.h"

namespace harvona::Orvane::SO {

namespace {

using json = nlohmann::json;
using NT = Base::NetworkType;

using hv::JsonRecord;
using hv::JsonRecordError;
template <class E>
using Member = hv::JsonEnumMember<E>;

using IT = OrvaneAdsData::InterstitialAdType;
using RT = OrvaneAdsData::RewardedAdType;
using BT = OrvaneAdsData::BannerAdType;
using NAT = OrvaneAdsData::NativeAdType;

// JSON names of the interstitial networks; one table serves both the sequence list and the
// fail-over, so the two accept the same names.
const std::initializer_list<Member<IT>> kInterstitial = {
    {"Admob", IT::Admob},
    {"Vistal", IT::Vistal},
    {"AudienceNetwork", IT::AudienceNetwork},
    {"OrvaneAds", IT::OrvaneAds}};
// OrvaneAds is a member of the interstitial enum only, so neither this table nor the two below
// list it.
const std::initializer_list<Member<RT>> kRewarded = {
    {"Admob", RT::Admob}, {"Vistal", RT::Vistal}, {"AudienceNetwork", RT::AudienceNetwork}};
const std::initializer_list<Member<BT>> kBanner = {
    {"Admob", BT::Admob}, {"Vistal", BT::Vistal}, {"AudienceNetwork", BT::AudienceNetwork}};
const std::initializer_list<Member<NAT>> kNative = {{"Admob", NAT::Admob}};

NT::SceneSequence readEntry(const json& j, const std::string& where) {
  NT::SceneSequence e;
  JsonRecord f(j, where, {"sceneName", "interstitial", "rewarded", "banner", "nativeAd", "iconAd"});
  f.readEnum("sceneName", e.sceneName, "SceneName",
             {{"MainMenu", NT::SceneName::MainMenu},
              {"LevelSelection", NT::SceneName::LevelSelection},
              {"PlayerSelection", NT::SceneName::PlayerSelection},
              {"Gameplay", NT::SceneName::Gameplay},
              {"Store", NT::SceneName::Store},
              {"Paused", NT::SceneName::Paused},
              {"LevelComplete", NT::SceneName::LevelComplete},
              {"LevelFail", NT::SceneName::LevelFail},
              {"MidScene1", NT::SceneName::MidScene1},
              {"MidScene2", NT::SceneName::MidScene2},
              {"MidScene3", NT::SceneName::MidScene3}});
  if (const json* v = f.get("interstitial")) {
    JsonRecord g(*v, f.path("interstitial"), {"sequence", "failOver"});
    g.readEnumList("sequence", e.interstitial.sequence, "InterstitialAdType", kInterstitial);
    g.readEnum("failOver", e.interstitial.failOver, "InterstitialAdType", kInterstitial, true);
  }
  if (const json* v = f.get("rewarded")) {
    JsonRecord g(*v, f.path("rewarded"), {"sequence", "failOver"});
    g.readEnumList("sequence", e.rewarded.sequence, "RewardedAdType", kRewarded);
    g.readEnum("failOver", e.rewarded.failOver, "RewardedAdType", kRewarded, true);
  }
  if (const json* v = f.get("banner")) {
    JsonRecord g(*v, f.path("banner"), {"Enable", "BannerSize", "bannerPosition", "sequence", "failOver"});
    g.read("Enable", e.banner.Enable);
    g.readEnum("BannerSize", e.banner.BannerSize, "BannerSize",
               {{"Banner", NT::BannerSize::Banner}, {"SmartBanner", NT::BannerSize::SmartBanner}});
    g.readEnum("bannerPosition", e.banner.bannerPosition, "BannerPosition",
               {{"Top_Center", NT::BannerPosition::Top_Center},
                {"Top_Right", NT::BannerPosition::Top_Right},
                {"Top_Left", NT::BannerPosition::Top_Left},
                {"Bottom_Center", NT::BannerPosition::Bottom_Center},
                {"Bottom_Right", NT::BannerPosition::Bottom_Right},
                {"Bottom_Left", NT::BannerPosition::Bottom_Left}});
    g.readEnumList("sequence", e.banner.sequence, "BannerAdType", kBanner);
    g.readEnum("failOver", e.banner.failOver, "BannerAdType", kBanner, true);
  }
  if (const json* v = f.get("nativeAd")) {
    JsonRecord g(*v, f.path("nativeAd"), {"_enable", "sequence"});
    g.read("_enable", e.nativeAd._enable);
    // Native ads name a single network: sequence is one value here, not a list as in the blocks
    // above, and there is no fail-over.
    g.readEnum("sequence", e.nativeAd.sequence, "NativeAdType", kNative, true);
  }
  if (const json* v = f.get("iconAd")) {
    JsonRecord g(*v, f.path("iconAd"), {"_enable", "_size"});
    g.read("_enable", e.iconAd._enable);
    g.read("_size", e.iconAd._size);
  }
  return e;
}

// Writes into ids in place, so a network whose block is absent keeps its initial ids: the test
// units for AdMob, empty strings for the other two.
void readAdIds(const json& j, OrvaneAdsData::AdIds& ids) {
  JsonRecord f(j, "adIds", {"admobIds", "audienceNetworkIds", "vistalAdsIds"});
  if (const json* v = f.get("admobIds")) {
    JsonRecord g(*v, f.path("admobIds"), {"Interstitial", "Banner", "RewardedVideo", "Native"});
    g.read("Interstitial", ids.admobIds.Interstitial);
    g.read("Banner", ids.admobIds.Banner);
    g.read("RewardedVideo", ids.admobIds.RewardedVideo);
    g.read("Native", ids.admobIds.Native);
  }
  if (const json* v = f.get("audienceNetworkIds")) {
    JsonRecord g(*v, f.path("audienceNetworkIds"), {"Interstitial", "Banner", "RewardedVideo"});
    g.read("Interstitial", ids.audienceNetworkIds.Interstitial);
    g.read("Banner", ids.audienceNetworkIds.Banner);
    g.read("RewardedVideo", ids.audienceNetworkIds.RewardedVideo);
  }
  if (const json* v = f.get("vistalAdsIds")) {
    JsonRecord g(*v, f.path("vistalAdsIds"),
                 {"AppId", "InterstitialPlacementID", "BannerPlacementID", "RewardedPlacementID"});
    g.read("AppId", ids.vistalAdsIds.AppId);
    g.read("InterstitialPlacementID", ids.vistalAdsIds.InterstitialPlacementID);
    g.read("BannerPlacementID", ids.vistalAdsIds.BannerPlacementID);
    g.read("RewardedPlacementID", ids.vistalAdsIds.RewardedPlacementID);
  }
}

struct Held {
  std::unique_ptr<AdSequence> asset;
  bool loaded = false;
  bool bound = false;
  hv::Resources resources;
  // Borrowed, not owned: whoever binds it must unbind it with nullptr before it is destroyed.
  hv::Services* services = nullptr;
};

Held& held() {
  static Held h;
  return h;
}

// What the layer runs on without its configuration: no ads at all.
std::unique_ptr<AdSequence> standIn() {
  auto s = std::make_unique<AdSequence>();
  s->hideAds = true;
  return s;
}

}  // namespace

// Fills a local asset and returns it only once every step has succeeded, so a caller never sees a
// half-read configuration. Errors from the JSON library and from JsonRecord both end as nullopt
// with their text in `error`; other exceptions pass through to the caller.
std::optional<AdSequence> AdSequence::Parse(std::string_view text, std::string& error) {
  try {
    const json j = json::parse(text);
    AdSequence a;
    JsonRecord f(j, "", {"consent", "hideAds", "Init", "logType", "GameName", "PackageName", "platform", "sequence",
                         "adIds", "_icon", "_interstitial", "_url"});
    f.readEnum("consent", a.consent, "Consent",
               {{"Granted", NT::Consent::Granted},
                {"Revoked", NT::Consent::Revoked},
                {"Default", NT::Consent::Default}});
    f.read("hideAds", a.hideAds);
    f.readEnum("Init", a.Init, "InitializiationType",
               {{"Auto", NT::InitializiationType::Auto}, {"OnDemad", NT::InitializiationType::OnDemad}});
    f.readEnum("logType", a.logType, "LogLevel", {{"None", NT::LogLevel::None}, {"Full", NT::LogLevel::Full}});
    f.read("GameName", a.GameName);
    f.read("PackageName", a.PackageName);
    f.readEnum("platform", a.platform, "Platforms",
               {{"Google", NT::Platforms::Google}, {"Apple", NT::Platforms::Apple}});
    if (const json* v = f.get("adIds")) readAdIds(*v, a.adIds);
    f.read("_icon", a._icon);
    f.read("_interstitial", a._interstitial);
    f.read("_url", a._url);
    if (const json* s = f.get("sequence")) {
      // An empty object has size 0 and would otherwise pass as a configuration without entries.
      // The throw is caught below and becomes the error text.
      if (!s->is_array()) throw JsonRecordError("sequence", "expected an array of placement entries");
      // Array order is kept because the index is the ad scene id: the third element is read with i
      // = 2, reports errors under sequence[2] and ends up at index 2.
      for (size_t i = 0; i < s->size(); ++i)
        a.sequence.push_back(readEntry((*s)[i], "sequence[" + std::to_string(i) + "]"));
    }
    return a;
  } catch (const json::exception& e) {
    error = e.what();
  } catch (const JsonRecordError& e) {
    error = e.what();
  }
  return std::nullopt;
}

// Fails in two ways: a missing resource, where the message names the folder searched, or text that
// Parse rejects, where the message is Parse's own.
std::optional<AdSequence> AdSequence::Load(const hv::Resources& resources, std::string& error) {
  auto text = resources.loadText(databaseName);
  if (!text) {
    error = "no resource '" + std::string(databaseName) + "' in " + resources.root().string();
    return std::nullopt;
  }
  return Parse(*text, error);
}

AdSequence& AdSequence::Instance() {
  Held& h = held();
  if (h.asset) return *h.asset;
  if (!h.bound) {
    h.asset = standIn();  // nothing to read from yet: no error, dropped on binding
    return *h.asset;
  }
  std::string error;
  if (auto a = Load(h.resources, error)) {
    // The parsed value moves to the heap, which gives it a fixed address for the references handed
    // out until asset is reset.
    h.asset = std::make_unique<AdSequence>(std::move(*a));
    h.loaded = true;
  } else {
    hv::logError("ad configuration '" + std::string(databaseName) + "' not loaded: " + error + "; ads stay off");
    h.asset = standIn();
    h.loaded = false;
  }
  return *h.asset;
}

bool AdSequence::Loaded() {
  // Loads first, since the flag stays false until the asset has been read. Asking can therefore
  // read the resource and log an error.
  Instance();
  return held().loaded;
}

void AdSequence::BindResources(const hv::Resources& resources) {
  Held& h = held();
  if (h.bound && h.resources.root() == resources.root()) return;
  h.resources = resources;
  h.bound = true;
  h.asset.reset();
  h.loaded = false;
}

void AdSequence::BindServices(hv::Services* services) { held().services = services; }

// Walks from the parent to its world and on to the scene source, which must be a JsonSceneSource
// to build the template. The finished copy is moved into the world through adopt, and the caller
// receives a plain pointer it does not own.
hv::SceneObject* AdSequence::CreateInterstitial(hv::SceneObject& Parent) {
  hv::World* world = Parent.world();
  auto* source = world ? dynamic_cast<hv::JsonSceneSource*>(world->sceneSource()) : nullptr;
  // Remains the logged reason when there is no world or no JSON scene source; otherwise
  // buildTemplate is handed this string for its own reason.
  std::string error = "no content folder";
  std::unique_ptr<hv::SceneObject> copy = source ? source->buildTemplate(interstitialTemplate, error) : nullptr;
  if (!copy) {
    hv::logError("house interstitial not created: " + error);
    return nullptr;
  }
  // A non-null copy implies a source, and a source implies a world, so world needs no further test
  // here.
  return &world->adopt(std::move(copy), &Parent);
}

// These four checks only look the name up and create no adapter, so asking starts no SDK. The name
// here becomes Orvane.Adpater.Admob.AdmobInterstitial; the spelling Adpater is part of the key and
// must match the registered name exactly.
bool AdSequence::ValidateAdmob() {
  return Base::Validator::validateScript("Orvane.Adpater.Admob", OrvaneAdsData::_admobInterstitialClassName);
}
bool AdSequence::ValidateAudienceNetwork() {
  return Base::Validator::validateScript("Orvane.Adpater.AudienceNetwork",
                                         OrvaneAdsData::_audienceNetworkInterstitialClassName);
}
bool AdSequence::ValidateVistalAds() {
  return Base::Validator::validateScript("Orvane.Adpater.VistalAds", OrvaneAdsData::_vistalInterstitialClassName);
}
bool AdSequence::ValidateOrvane() {
  return Base::Validator::validateScript("Orvane.Adpater.OrvaneAds", OrvaneAdsData::_orvaneAdsInterstitialClassName);
}

bool AdSequence::validateSequence(OrvaneAdsData::InterstitialAdType interstitialAdType) const {
  for (const NT::SceneSequence& e : sequence) {
    for (auto t : e.interstitial.sequence)
      if (t == interstitialAdType) return true;
    // Tested for each entry, so one with an empty sequence list can still name the network.
    if (e.interstitial.failOver == interstitialAdType) return true;
  }
  return false;
}

// The emptiness test must come first, because indexing an empty vector is undefined behaviour.
bool AdSequence::validateIconAd() const { return !sequence.empty() && sequence[0].iconAd._enable; }

void AdSequence::OpenUrl(const std::string& url) {
  if (!held().services) {
    hv::logError("cannot open '" + url + "': no platform bound to the ad configuration");
    return;
  }
  held().services->openUrl(url);
}

void AdSequence::GoToDoc() { OpenUrl(docUrl); }

// The bound resources and services stay, so the next Instance reads the same folder without a new
// bind.
void AdSequence::Unload() {
  Held& h = held();
  h.asset.reset();
  h.loaded = false;
}

}  // namespace harvona::Orvane::SO
