/*
 * Answers the driver's sandbox-ad commands by turning a JSON command into calls on the shared
 * Sandbox instance and building a JSON answer from its state. The listing describes each ad on
 * screen; the action command picks one ad, checks that the action fits it and then asks the screen
 * to carry it out. The network command applies changes first, then reports the logged requests and
 * resulting behaviour, and may start a trial ad. The debugger command goes through the mediation
 * controller instead. Commands that cannot be carried out end in an exception whose text is the
 * reason.
 */
#include "app/driver_ads.h"

#include "game/ads/debugger/mediation_debugger.h"
#include "game/ads/orvane_ads_mediation.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "sdks/admob/mobile_ads.h"
#include "sdks/sandbox/presenter.h"
#include "sdks/sandbox/sandbox.h"

namespace harvona {

using nlohmann::json;

namespace {

using hv::sdks::AdFormat;
using hv::sdks::Sandbox;
using hv::sdks::ScreenAd;

// Derives from std::runtime_error so that a caller catching that type, as the header promises,
// also gets these refusals.
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Rounds to thousandths, so 2.34567 becomes 2.346 in the answer.
double rounded(double s) { return std::round(s * 1000.0) / 1000.0; }

// Text for messages, with two decimals: 3.5 gives "3.50 s".
std::string seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", s);
  return text;
}

// The common fields come first; the rest depend on the ad's format, so a reader must check
// "fullScreen" or "format" before expecting them.
json describe(hv::World& world, const hv::sdks::Screen& screen, const ScreenAd& ad) {
  json j = {{"id", ad.id},
            {"network", ad.network},
            {"format", hv::sdks::formatName(ad.format)},
            {"adUnitId", ad.adUnitId},
            {"fullScreen", ad.fullScreen},
            {"visible", ad.visible}};
  // Rebuilds the scene path of the drawn ad from its id, so full-screen ad 7 is looked up as
  // FullScreen/TestAd7 below the ad canvas. The path is reported only if the world has such an
  // object, and not for native ads, which list their own views instead.
  const std::string drawn = std::string(hv::sdks::kAdCanvasName) + (ad.fullScreen ? "/FullScreen" : "/Banners") +
                            "/TestAd" + std::to_string(ad.id);
  if (ad.format != AdFormat::Native && world.findPath(drawn)) j["path"] = drawn;
  if (ad.fullScreen) {
    j["closable"] = screen.closable(ad);
    j["secondsLeft"] = rounded(screen.secondsLeft(ad));
  }
  if (ad.format == AdFormat::Rewarded) j["rewardPaid"] = ad.rewardPaid;
  if (ad.format == AdFormat::Banner) {
    j["width"] = ad.width;
    j["height"] = ad.height;
    j["position"] = ad.position;
  }
  if (ad.format == AdFormat::Native) {
    json views = json::array();
    // Empty entries are skipped, since there is no object to ask for a path.
    for (const auto& v : ad.views)
      if (v) views.push_back(v->path());
    j["views"] = views;
    j["impression"] = ad.impressionCounted;
  }
  return j;
}

// Picks the ad a command means: the one named by "id", else the full-screen ad, else the sole ad
// on screen. With several ads and none full-screen it refuses rather than guess. The reference
// points at the screen's own ad, so it must not be used once the ad may be gone.
const ScreenAd& target(const hv::sdks::Screen& screen, const json& c) {
  if (auto it = c.find("id"); it != c.end()) {
    // The JSON library stores parsed whole numbers of 0 or more as unsigned, so -1, 2.0 and "2"
    // are refused here.
    if (!it->is_number_unsigned()) throw Refused("\"id\" must be the whole number of an ad on screen");
    const ScreenAd* ad = screen.find(it->get<uint64_t>());
    if (!ad) throw Refused("no ad " + std::to_string(it->get<uint64_t>()) + " on screen");
    return *ad;
  }
  if (const ScreenAd* ad = screen.fullScreenAd()) return *ad;
  if (screen.ads().size() == 1) return screen.ads().front();
  throw Refused(screen.ads().empty() ? "no ad on screen" : "no full-screen ad on screen; name one by \"id\"");
}

json act(hv::sdks::Screen& screen, const json& c) {
  auto it = c.find("action");
  if (it == c.end() || !it->is_string()) throw Refused("\"action\" must be one of close, watch, skip, click");
  const std::string action = it->get<std::string>();
  if (action != "click" && action != "close" && action != "watch" && action != "skip")
    throw Refused("\"action\" must be one of close, watch, skip, click");
  const ScreenAd& ad = target(screen, c);
  // Id and label are copied before acting, because the action may take the ad off the screen;
  // after it, only these copies are used.
  const uint64_t id = ad.id;
  const std::string which = "ad " + std::to_string(id);
  bool done = false;
  if (action == "click") {
    if (!ad.visible) throw Refused(which + " is hidden");
    done = screen.click(id);
  } else {
    if (!ad.fullScreen) throw Refused(which + " is a " + hv::sdks::formatName(ad.format) + ", not a full-screen ad");
    // Only "close" waits for the close button; "watch" and "skip" go straight to the screen, which
    // may still turn them down.
    if (action == "close" && !screen.closable(ad))
      throw Refused("the close button of " + which + " shows in " + seconds(screen.closeIn(ad)));
    done = action == "close" ? screen.close(id) : action == "watch" ? screen.watchToEnd(id) : screen.skip(id);
  }
  // The checks above give precise reasons; this catches whatever else the screen itself refuses.
  if (!done) throw Refused(which + " cannot " + action + " now");
  return {{"id", id}, {"action", action}};
}

// A test ad asked for through the AdMob stand-in as an app would, and shown once
// loaded: lets a developer see the sandbox's ads without the ad layer.
json tryAd(const std::string& kind) {
  namespace admob = hv::sdks::admob;
  // Holding the ads as shared_ptr<void> lets one list keep different ad types, each still
  // destroyed as its real type.
  static std::vector<std::shared_ptr<void>> kept;  // like an app's ad objects, they live for the process
  if (kind == "interstitial") {
    auto ad = std::make_shared<admob::InterstitialAd>("sandbox-try");
    // The handler is added before LoadAd, so that even a load finishing at once would still show
    // the ad.
    ad->OnAdLoaded().add([ad] { ad->Show(); });
    ad->LoadAd(admob::AdRequest());
    kept.push_back(ad);
  } else if (kind == "rewarded") {
    auto ad = std::make_shared<admob::RewardedAd>("sandbox-try");
    ad->OnAdLoaded().add([ad] { ad->Show(); });
    ad->LoadAd(admob::AdRequest());
    kept.push_back(ad);
  } else if (kind == "banner" || kind == "smartBanner") {
    auto ad = std::make_shared<admob::BannerView>(
        "sandbox-try", kind == "banner" ? admob::AdSize::Banner() : admob::AdSize::SmartBanner(), admob::AdPosition::Bottom);
    ad->OnAdLoaded().add([ad] { ad->Show(); });
    ad->LoadAd(admob::AdRequest());
    kept.push_back(ad);
  } else {
    throw Refused("\"try\" must be one of interstitial, rewarded, banner, smartBanner");
  }
  return {{"try", kind}};
}

// Settings are applied before the option, so where both touch the same value the option comes
// last. A command with neither changes nothing and just lists.
json configure(const json& c) {
  Sandbox& sandbox = Sandbox::instance();
  if (auto it = c.find("settings"); it != c.end()) {
    if (auto r = sandbox.applySettings(*it, "settings"); !r) throw Refused(r.error());
  }
  if (auto it = c.find("option"); it != c.end()) {
    if (!it->is_string()) throw Refused("\"option\" must be a string (NETWORK.FORMAT.KEY=VALUE,...)");
    if (auto r = sandbox.applyOption(it->get<std::string>()); !r) throw Refused(r.error());
  }
  uint64_t since = 0;
  if (auto it = c.find("since"); it != c.end()) {
    if (!it->is_number_unsigned()) throw Refused("\"since\" must be a whole number of 0 or more");
    since = it->get<uint64_t>();
  }
  json requests = json::array();
  // The number to send as "since" next time: one past the highest sequence number logged, but
  // never below the given "since". With requests 3 to 7 and "since" 5, it lists 5, 6 and 7 and
  // answers 8; asking again with 8 lists only newer ones.
  uint64_t next = since;
  for (const auto& r : sandbox.requests().all()) {
    next = std::max(next, r.seq + 1);
    if (r.seq >= since) requests.push_back(hv::sdks::toJson(r));
  }
  json behaviour = json::object();
  for (const char* network : {"AdMob", "AudienceNetwork"})
    for (AdFormat f : hv::sdks::kAdFormats) {
      // Read after the changes above, so the answer shows the values now in force for each network
      // and format.
      const auto b = sandbox.behaviour(network, f);
      behaviour[network][hv::sdks::formatName(f)] = {
          {"latency", b.latency},   {"jitter", b.jitter},         {"fillRate", b.fillRate},
          {"error", b.error},       {"seed", b.seed},             {"closeDelay", b.closeDelay},
          {"videoLength", b.videoLength}, {"rewardCheck", b.rewardCheck}};
    }
  return {{"requests", requests}, {"next", next}, {"behaviour", behaviour}};
}

}  // namespace

json sandboxAdsOnScreen(hv::World& world) {
  const hv::sdks::Screen& screen = Sandbox::instance().screen();
  json ads = json::array();
  for (const ScreenAd& ad : screen.ads()) ads.push_back(describe(world, screen, ad));
  return {{"ads", ads}, {"timeScale", world.time.timeScale}, {"soundPaused", world.listener.pause}};
}

json sandboxAdAction(const json& c) { return act(Sandbox::instance().screen(), c); }

json sandboxNetworks(const json& c) {
  // The listing is taken before the trial ad starts, so a request made by that ad can appear only
  // in a later answer.
  json answer = configure(c);
  if (auto it = c.find("try"); it != c.end()) {
    if (!it->is_string()) throw Refused("\"try\" must be a string");
    answer.update(tryAd(it->get<std::string>()));
  }
  return answer;
}

json mediationDebugger(const json& c) {
  namespace dbg = Orvane::Debugger;
  auto open = c.find("open");
  if (open != c.end()) {
    if (!open->is_boolean()) throw std::runtime_error("\"open\" must be true or false");
    auto* ads = Orvane::OrvaneAdsMediation::Instance();
    if (!ads) throw std::runtime_error("no mediation controller in this run");
    auto* overlay = ads->object().getComponent<dbg::MediationDebugger>();
    // The overlay is added on first use and then found again, so repeated commands share one
    // component.
    if (!overlay) overlay = &ads->object().addComponent<dbg::MediationDebugger>();
    overlay->setOpen(open->get<bool>());
  }
  json answer = dbg::toJson(dbg::describe());
  auto* ads = Orvane::OrvaneAdsMediation::Instance();
  // Looked up afresh because the listing also works without "open" and without a controller;
  // "open" is then false unless an overlay exists and is showing.
  auto* overlay = ads ? ads->object().getComponent<dbg::MediationDebugger>() : nullptr;
  answer["open"] = overlay && overlay->isOpen();
  answer["lines"] = dbg::lines(dbg::describe());
  return {{"debugger", answer}};
}

}  // namespace harvona
