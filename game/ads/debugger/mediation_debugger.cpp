/*
 * Takes a snapshot of the ad layer and renders it as JSON or text. describe fills one row for each
 * registry slot and four for each placement, working out which network a show call would choose
 * without asking an adapter to load or show. toJson and lines only format that Report, so a new
 * fact has to enter through describe. The overlay component rebuilds its whole text from a fresh
 * report about twice a second while open, and keeps only its open flag, its root object and the
 * next refresh time.
 */
#include "game/ads/debugger/mediation_debugger.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_rect.h"
#include "game/ads/base/network_initialization.h"
#include "game/ads/config/ad_sequence.h"
#include "game/ads/orvane_ads_mediation.h"
#include "sdks/sandbox/sandbox.h"

namespace harvona::Orvane::Debugger {

using Base::NetworkInitialization;
using NI = Base::NetworkInitialization;
using IT = OrvaneAdsData::InterstitialAdType;
using RT = OrvaneAdsData::RewardedAdType;
using BT = OrvaneAdsData::BannerAdType;
using NAT = OrvaneAdsData::NativeAdType;

namespace {

// Keys by tens: interstitial 0.., rewarded 10.., banner 20.., native 30.
const char* formatOfKey(int key) {
  // Integer division drops the last digit, so key 12 gives 1 and reads as rewarded. A value
  // without its own case counts as native.
  switch (key / 10) {
    case 0: return "interstitial";
    case 1: return "rewarded";
    case 2: return "banner";
    default: return "native";
  }
}

// The key enters the enum uncut: 12 becomes RT(12), not RT(2), so the enumerators have to carry
// the tens themselves.
std::string networkOfKey(int key) {
  switch (key / 10) {
    case 0: return nameOf(IT(key));
    case 1: return nameOf(RT(key));
    case 2: return nameOf(BT(key));
    default: return nameOf(NAT(key));
  }
}

// The sandbox spells a network its own way ("AdMob", maybe "Audience Network").
std::string folded(const std::string& name) {
  // Keeps letters and digits only, in lower case, so "Audience Network" becomes "audiencenetwork".
  // The casts to unsigned char matter because isalnum and tolower are undefined for negative char
  // values.
  std::string out;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string sceneLabel(Base::NetworkType::SceneName n) {
  // The table must follow the order of SceneName, and its length must match the 11 in the range
  // test below. A value outside it, such as 12, is printed as a number instead of reading past the
  // end.
  static const char* names[] = {"MainMenu", "LevelSelection", "PlayerSelection", "Gameplay", "Store", "Paused",
                                "LevelComplete", "LevelFail", "MidScene1", "MidScene2", "MidScene3"};
  const int i = static_cast<int>(n);
  return i >= 0 && i < 11 ? names[i] : std::to_string(i);
}

bool contains(const std::vector<int>& v, int key) { return std::find(v.begin(), v.end(), key) != v.end(); }

// Points into the controller's own lists, so the result must not outlive m. Callers test m for
// null first.
const std::vector<int>* initializedOf(const OrvaneAdsMediation& m, int key) {
  switch (key / 10) {
    case 0: return &m.initializedInterstitialAds();
    case 1: return &m.initializedRewardedAds();
    case 2: return &m.initializedBannerAds();
    default: return &m.initializedNativeAds();
  }
}

// Loaded as the walk of a show call sees it: an interstitial or a video ready.
template <class Kind>
bool readyAt(int key) {
  // A missing key, a slot with a null adapter and an adapter of another kind all give false; for
  // the last two it is dynamic_cast that returns null.
  const auto& n = NI::dictionaryNetworks();
  auto it = n.find(key);
  auto* a = it == n.end() ? nullptr : dynamic_cast<Kind*>(it->second.get());
  return a && a->isAdLoaded();
}

// The first obstacle found becomes the verdict, so a missing adapter is reported before a missing
// initialisation. `ready` counts only once both of those tests pass.
std::string verdictOf(const OrvaneAdsMediation* m, int key, bool ready) {
  const auto& n = NI::dictionaryNetworks();
  auto it = n.find(key);
  if (it == n.end() || !it->second) return "no adapter";
  if (!m || !contains(*initializedOf(*m, key), key)) return "not initialised";
  return ready ? "picked" : "no ad loaded";
}

// The show call's walk: each member of the sequence, then the fail-over; the
// first with an ad loaded serves.
template <class Kind, class E>
PlacementRow walkOf(const OrvaneAdsMediation* m, const std::vector<E>& sequence, E failOver, const char* format) {
  PlacementRow row;
  row.format = format;
  // The fail-over joins a copy of the sequence as its last member, so one loop covers both. With A
  // empty, B loaded and C as fail-over, the walk reads A "no ad loaded", B "picked", C "not
  // asked". A fail-over that is also in the sequence is listed twice.
  std::vector<E> order = sequence;
  order.push_back(failOver);
  for (E e : order) {
    const int key = OrvaneAdsData::keyOf(e);
    Candidate c{nameOf(e), verdictOf(m, key, readyAt<Kind>(key))};
    if (!row.picked.empty()) c.verdict = "not asked";
    else if (c.verdict == "picked") row.picked = c.network;
    row.walk.push_back(std::move(c));
  }
  if (row.picked.empty()) row.note = "nothing would show";
  return row;
}

}  // namespace

Report describe() {
  Report r;
  const OrvaneAdsMediation* m = OrvaneAdsMediation::Instance();
  const SO::AdSequence& cfg = SO::AdSequence::Instance();
  // Before a controller exists m is null: both flags stay false, yet the adapter and placement
  // rows are still built.
  r.controller = m != nullptr;
  r.initialized = m && m->isInitialized();
  r.hideAds = cfg.hideAds;

  const auto records = hv::sdks::Sandbox::instance().requests().all();
  for (const auto& [key, adapter] : NetworkInitialization::dictionaryNetworks()) {
    AdapterRow a;
    a.key = key;
    a.network = networkOfKey(key);
    a.format = formatOfKey(key);
    a.registered = adapter != nullptr;
    a.initialized = m && contains(*initializedOf(*m, key), key);
    // An empty slot, or an adapter that does not offer AdapterStatus, leaves both texts empty.
    if (auto* status = dynamic_cast<const Base::AdapterStatus*>(adapter.get())) {
      a.lastEvent = status->lastEvent();
      a.lastError = status->lastError();
    }
    // Only interstitials (keys below 10) and rewarded videos (10 to 19) are tested for a loaded
    // ad; a banner or native slot gets false here.
    a.loaded = key < 10 ? readyAt<Base::InterstitialBase>(key) : key < 20 ? readyAt<Base::RewardedBase>(key) : false;
    // Network names match after folding but the format must match exactly, so a network's banner
    // requests do not count in its interstitial row.
    for (const auto& rec : records)
      if (folded(rec.network) == folded(a.network) && rec.format == a.format) ++a.requests;
    r.adapters.push_back(std::move(a));
  }

  // Each entry gives four rows in a fixed order: interstitial, rewarded, banner, native. The index
  // becomes the scene id, so two entries with the same scene name stay distinct.
  for (size_t i = 0; i < cfg.sequence.size(); ++i) {
    const auto& e = cfg.sequence[i];
    std::vector<PlacementRow> rows;
    rows.push_back(walkOf<Base::InterstitialBase>(m, e.interstitial.sequence, e.interstitial.failOver, "interstitial"));
    rows.push_back(walkOf<Base::RewardedBase>(m, e.rewarded.sequence, e.rewarded.failOver, "rewarded"));
    // A banner asks one network and waits for its answer: no walk past it.
    PlacementRow banner;
    banner.format = "banner";
    const bool failOver = e.banner.sequence.empty();
    const BT bannerNetwork = failOver ? e.banner.failOver : e.banner.sequence.front();
    const int bannerKey = OrvaneAdsData::keyOf(bannerNetwork);
    // `ready` is passed as true because ShowBanner asks the adapter to load at that moment,
    // whether or not it holds an ad; "no ad loaded" cannot come out here.
    Candidate b{nameOf(bannerNetwork), verdictOf(m, bannerKey, true)};
    if (b.verdict == "picked") banner.picked = b.network;
    banner.note = failOver ? "empty sequence: the fail-over only" : "the first of the sequence only";
    banner.walk.push_back(std::move(b));
    rows.push_back(std::move(banner));
    PlacementRow native;
    native.format = "native";
    // The walk stays empty in this case, since ShowNativeAd returns before it looks up a network.
    if (!e.nativeAd._enable) {
      native.note = "native ads off";
    } else {
      const int key = OrvaneAdsData::keyOf(e.nativeAd.sequence);
      Candidate c{nameOf(e.nativeAd.sequence), verdictOf(m, key, true)};
      if (c.verdict == "picked") native.picked = c.network;
      native.walk.push_back(std::move(c));
    }
    rows.push_back(std::move(native));
    for (PlacementRow& p : rows) {
      p.sceneId = static_cast<int>(i);
      p.sceneName = sceneLabel(e.sceneName);
      // The controller's own checks come before any network is asked.
      if (cfg.hideAds || !r.initialized) {
        // Only the pick and the note change. The walk keeps its verdicts, so a candidate can still
        // read "picked" in a row that picks nothing. Hidden ads win the note, in the order
        // passesChecks tests.
        p.picked.clear();
        p.note = cfg.hideAds ? "ads hidden" : "not initialised";
      }
      r.placements.push_back(std::move(p));
    }
  }
  return r;
}

nlohmann::json toJson(const Report& report) {
  // Starting from an explicit array keeps an empty list as [] in the output; a default json value
  // would be written as null.
  nlohmann::json adapters = nlohmann::json::array();
  for (const AdapterRow& a : report.adapters)
    adapters.push_back({{"key", a.key}, {"network", a.network}, {"format", a.format}, {"registered", a.registered},
                        {"initialized", a.initialized}, {"loaded", a.loaded}, {"lastEvent", a.lastEvent},
                        {"lastError", a.lastError}, {"requests", a.requests}});
  nlohmann::json placements = nlohmann::json::array();
  for (const PlacementRow& p : report.placements) {
    nlohmann::json walk = nlohmann::json::array();
    for (const Candidate& c : p.walk) walk.push_back({{"network", c.network}, {"verdict", c.verdict}});
    placements.push_back({{"sceneId", p.sceneId}, {"sceneName", p.sceneName}, {"format", p.format},
                          {"picked", p.picked}, {"note", p.note}, {"walk", walk}});
  }
  // The library reads a braced list of pairs that each start with a string as an object, so every
  // pair here becomes a member.
  return {{"controller", report.controller}, {"initialized", report.initialized}, {"hideAds", report.hideAds},
          {"adapters", adapters}, {"placements", placements}};
}

std::vector<std::string> lines(const Report& report) {
  std::vector<std::string> out;
  // The heading names one state only: a missing controller outranks hidden ads, which outrank the
  // initialised state.
  out.push_back(std::string("Mediation debugger - ") + (!report.controller ? "no controller"
                                                         : report.hideAds   ? "ads hidden"
                                                         : report.initialized ? "initialised"
                                                                              : "not initialised"));
  for (const AdapterRow& a : report.adapters) {
    std::string l = a.network + " " + a.format + ": ";
    if (!a.registered) {
      out.push_back(l + "not built in");
      continue;
    }
    l += a.initialized ? "initialised" : "not initialised";
    if (a.loaded) l += ", loaded";
    l += ", " + std::to_string(a.requests) + " requests";
    if (!a.lastEvent.empty()) l += ", last: " + a.lastEvent;
    // When the last event is the error itself, the text is printed once.
    if (!a.lastError.empty() && a.lastError != a.lastEvent) l += ", error: " + a.lastError;
    out.push_back(l);
  }
  for (const PlacementRow& p : report.placements) {
    // An empty sequence with an unloaded fail-over gives, for example, "[3 Gameplay] rewarded ->
    // none; Admob: no ad loaded (nothing would show)". The walk prints only networks that were
    // passed over, as the picked one already stands after the arrow.
    std::string l = "[" + std::to_string(p.sceneId) + " " + p.sceneName + "] " + p.format + " -> " +
                    (p.picked.empty() ? "none" : p.picked);
    for (const Candidate& c : p.walk)
      if (c.verdict != "picked" && c.verdict != "not asked") l += "; " + c.network + ": " + c.verdict;
    if (!p.note.empty()) l += " (" + p.note + ")";
    out.push_back(l);
  }
  return out;
}

// ---------------------------------------------------------------- the overlay

void MediationDebugger::setOpen(bool open) {
  // The old panel goes whether opening or closing, so opening twice rebuilds it instead of
  // stacking a second one.
  open_ = open;
  if (overlay_) {
    world().destroy(*overlay_);
    overlay_.reset();
  }
  if (open_) refresh();
}

void MediationDebugger::refresh() {
  if (overlay_) world().destroy(*overlay_);
  hv::SceneObject& root = world().createObject("MediationDebugger");
  world().keepAcrossLoads(root);
  overlay_ = &root;
  root.addComponent<hv::Canvas>().sortingOrder = 10000;  // over the game and the test ads
  auto& frame = root.addComponent<hv::UiRect>();
  frame.anchorMin = {0, 0};
  frame.anchorMax = {1, 1};
  frame.sizeDelta = {0, 0};
  auto& shade = root.addComponent<hv::Image>();
  shade.color = {0.02f, 0.03f, 0.05f, 0.88f};
  const std::vector<std::string> text = lines(describe());
  for (size_t i = 0; i < text.size(); ++i) {
    hv::SceneObject& line = world().createObject("Line" + std::to_string(i), &root);
    auto& rect = line.addComponent<hv::UiRect>();
    rect.anchorMin = {0, 1};
    rect.anchorMax = {1, 1};
    rect.pivot = {0, 1};
    // Below the top banner, which the sandbox draws over everything.
    rect.anchoredPosition = {24, -112.0f - 24.0f * static_cast<float>(i)};
    rect.sizeDelta = {-48, 24};
    auto& t = line.addComponent<hv::Text>();
    t.text = text[i];
    t.fontSize = 18;
    t.alignment = 3;
    t.color = i == 0 ? glm::vec4(1.0f, 0.79f, 0.16f, 1.0f) : glm::vec4(0.95f, 0.95f, 0.9f, 1.0f);
  }
  // Set after every rebuild, including one started by setOpen, so onUpdate does not rebuild again
  // in the frame that opened the panel.
  nextRefresh_ = world().time.unscaledTime + 0.5;
}

void MediationDebugger::onUpdate() {
  if (world().input.getKeyDown(hv::Key::Tab)) Toggle();
  // Real time: the listing stays live while the game is paused.
  if (open_ && world().time.unscaledTime >= nextRefresh_) refresh();
}

void MediationDebugger::onDestroy() {
  // The overlay root has no parent and is kept across loads, so it would not go away with this
  // component's object.
  if (overlay_) world().destroy(*overlay_);
  overlay_.reset();
}

const hv::TypeInfo& MediationDebugger::staticType() {
  static const hv::TypeInfo info = hv::TypeBuilder<MediationDebugger>("Orvane.MediationDebugger")
                                       .method("Toggle", &MediationDebugger::Toggle)
                                       .build();
  return info;
}

}  // namespace harvona::Orvane::Debugger
