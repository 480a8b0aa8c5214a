#pragma once
// The controller started on a test world with a given configuration, the
// sandbox hosted there; and its adapters by registry key. Shared by the tests
// of each network's adapters.
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "game/ads/base/network_initialization.h"
#include "game/ads/config/network_type.h"
#include "game/ads/orvane_ads_mediation.h"
#include "sdks/sandbox/sandbox.h"
#include "support/test_world.h"

namespace mediation_rig {

// The controller created on `world` from `config`, not yet initialised.
inline harvona::Orvane::OrvaneAdsMediation& loadController(testing_support::TestWorld& world,
                                                          const std::filesystem::path& dir, const std::string& config) {
  std::ofstream(dir / "Ad Sequence.json") << config;
  world->resources.setRoot(dir);
  if (!world.loadText(R"({"objects": [{"name": "Ads", "components": [{"type": "Orvane.OrvaneAdsMediation"}]}]})"))
    throw std::runtime_error("the controller's scene did not load");
  auto* m = harvona::Orvane::OrvaneAdsMediation::Instance();
  if (!m) throw std::runtime_error("the scene created no controller");
  return *m;
}

inline harvona::Orvane::OrvaneAdsMediation& startMediation(
    testing_support::TestWorld& world, const std::filesystem::path& dir, const std::string& config,
    harvona::Orvane::Base::NetworkType::Consent consent, bool host = true) {
  using Consent = harvona::Orvane::Base::NetworkType::Consent;
  if (host)
    hv::sdks::Sandbox::instance().attach(world.world());
  else
    hv::sdks::Sandbox::instance().detach(world.world());
  harvona::Orvane::OrvaneAdsMediation* m = &loadController(world, dir, config);
  if (consent == Consent::Granted) m->GrantConsent();
  if (consent == Consent::Revoked) m->RevokeConsent();
  if (consent == Consent::Default) m->DefaultConsent();
  m->Initialize();
  return *m;
}

template <class T>
T& adapterAt(int key) {
  auto* a = dynamic_cast<T*>(harvona::Orvane::Base::NetworkInitialization::dictionaryNetworks().at(key).get());
  if (!a) throw std::runtime_error("no adapter of the asked class under " + std::to_string(key));
  return *a;
}

}  // namespace mediation_rig
