/*
 * Swaps recording adapters into the Validator's class registry, so tests can drive the ad code
 * without a real network and read back what it asked for. A StandInNetworks object empties the
 * journal, saves the factory found under a name and registers its own; adapters the game then
 * builds by name write to journal().lines, and a test sets journal().loaded to decide who has an
 * ad. WithoutNetworks takes the names away instead. Both put back what they found, so nested ones
 * must end in the reverse order of their creation, and the swap must come before the adapters are
 * built.
 */
#pragma once
// Adapter classes that stand in for ad networks under their real names: each
// writes what it is asked into one shared journal and answers isAdLoaded from
// a switch the test sets. Registered for the life of a StandInNetworks; the
// classes they displace come back afterwards.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/ads/base/ad_bases.h"
#include "game/ads/base/validator.h"

namespace ads_stand_ins {

using harvona::Orvane::Base::BannerBase;
using harvona::Orvane::Base::InterstitialBase;
using harvona::Orvane::Base::NativeBase;
using harvona::Orvane::Base::NetworkType;
using harvona::Orvane::Base::RewardedBase;
using harvona::Orvane::Base::Validator;

struct Journal {
  std::vector<std::string> lines;
  std::map<std::string, bool> loaded;  // by adapter name ("Vistal.Interstitial")
};

// A static inside an inline function is one object for the whole program, so adapters and tests in
// different source files share it.
inline Journal& journal() {
  static Journal j;
  return j;
}

template <class B>
class FullScreen : public B {
public:
  explicit FullScreen(std::string name) : name_(std::move(name)) {}
  void Initialize(std::string id, std::string appId, NetworkType::Consent consent) override {
    journal().lines.push_back(name_ + ".Initialize(" + id + "," + appId + "," +
                              std::to_string(static_cast<int>(consent)) + ")");
  }
  void LoadAd() override { journal().lines.push_back(name_ + ".LoadAd"); }
  void ShowAd() override { journal().lines.push_back(name_ + ".ShowAd"); }
  // The question itself is journalled, so a walk can be followed network by network. An adapter
  // with no switch set answers false, because the map's operator[] inserts that value.
  bool isAdLoaded() override {
    journal().lines.push_back(name_ + ".isAdLoaded");
    return journal().loaded[name_];
  }

private:
  std::string name_;
};

class Banner : public BannerBase {
public:
  explicit Banner(std::string name) : name_(std::move(name)) {}
  void Initialize(std::string id, std::string appId, NetworkType::Consent) override {
    journal().lines.push_back(name_ + ".Initialize(" + id + "," + appId + ")");
  }
  void LoadAd(NetworkType::BannerSize size, NetworkType::BannerPosition position) override {
    journal().lines.push_back(name_ + ".LoadAd(" + std::to_string(static_cast<int>(size)) + "," +
                              std::to_string(static_cast<int>(position)) + ")");
  }
  void HideAd() override { journal().lines.push_back(name_ + ".HideAd"); }

protected:
  // The value inside the std::any is an int, so a caller must ask for exactly int to get it out.
  std::any adSize(NetworkType::BannerSize s) override { return static_cast<int>(s); }
  std::any adPosition(NetworkType::BannerPosition p) override { return static_cast<int>(p); }

private:
  std::string name_;
};

class Native : public NativeBase {
public:
  void Initialize(std::string id, std::string, NetworkType::Consent) override {
    journal().lines.push_back("Admob.Native.Initialize(" + id + ")");
  }
  void LoadAd(hv::SceneObject* registerObject, hv::Image*, hv::Image*, hv::Text*, hv::Text*) override {
    journal().lines.push_back(std::string("Admob.Native.LoadAd(") +
                              (registerObject ? registerObject->name() : "null") + ")");
  }
  void HideAd() override { journal().lines.push_back("Admob.Native.HideAd"); }
};

// Stand-ins under every full name of the three networks (or the given ones).
class StandInNetworks {
public:
  StandInNetworks() : StandInNetworks(allNames()) {}
  explicit StandInNetworks(const std::vector<std::string>& names) {
    journal() = Journal{};
    for (const std::string& full : names) {
      // A name that had no class is saved as an empty factory, which tells the destructor to leave
      // it unregistered again.
      saved_[full] = Validator::factory(full);
      Validator::Unregister(full);
      Validator::Register(full, make(full));
    }
  }
  ~StandInNetworks() {
    for (auto& [full, factory] : saved_) {
      Validator::Unregister(full);
      if (factory) Validator::Register(full, factory);
    }
  }
  StandInNetworks(const StandInNetworks&) = delete;
  StandInNetworks& operator=(const StandInNetworks&) = delete;

  static std::vector<std::string> allNames() {
    return {"Orvane.Adpater.Admob.AdmobInterstitial",
            "Orvane.Adpater.VistalAds.VistalInterstitial",
            "Orvane.Adpater.AudienceNetwork.AudienceNetworkInterstitial",
            "Orvane.Adpater.Admob.AdmobRewarded",
            "Orvane.Adpater.VistalAds.VistalRewarded",
            "Orvane.Adpater.AudienceNetwork.AudienceNetworkRewarded",
            "Orvane.Adpater.Admob.AdmobBanner",
            "Orvane.Adpater.VistalAds.VistalBanner",
            "Orvane.Adpater.AudienceNetwork.AudienceNetworkBanner",
            "Orvane.Adpater.Admob.AdmobNativeAd"};
  }

private:
  static Validator::Factory make(const std::string& full) {
    const std::string cls = full.substr(full.rfind('.') + 1);
    const std::string network = cls.starts_with("Admob") ? "Admob" : cls.starts_with("Vistal") ? "Vistal"
                                                                                                : "AudienceNetwork";
    if (cls.ends_with("Interstitial"))
      return [n = network + ".Interstitial"] { return std::make_unique<FullScreen<InterstitialBase>>(n); };
    if (cls.ends_with("Rewarded"))
      return [n = network + ".Rewarded"] { return std::make_unique<FullScreen<RewardedBase>>(n); };
    if (cls.ends_with("Banner")) return [n = network + ".Banner"] { return std::make_unique<Banner>(n); };
    return [] { return std::make_unique<Native>(); };
  }

  std::map<std::string, Validator::Factory> saved_;
};

// No adapter class at all while it lives: every network is absent.
class WithoutNetworks {
public:
  WithoutNetworks() {
    for (const std::string& full : StandInNetworks::allNames()) {
      saved_[full] = Validator::factory(full);
      Validator::Unregister(full);
    }
  }
  // The names were emptied on construction, so the saved factories can be registered again without
  // unregistering first.
  ~WithoutNetworks() {
    for (auto& [full, factory] : saved_)
      if (factory) Validator::Register(full, factory);
  }
  WithoutNetworks(const WithoutNetworks&) = delete;
  WithoutNetworks& operator=(const WithoutNetworks&) = delete;

private:
  std::map<std::string, Validator::Factory> saved_;
};

}  // namespace ads_stand_ins
