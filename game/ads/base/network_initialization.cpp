/*
 * Holds the process-wide adapter map and the two static rewarded events, which Reset clears
 * together.
 */
#include "game/ads/base/network_initialization.h"

namespace harvona::Orvane::Base {

hv::Event<> RewardedBase::OnAdCompleted;
hv::Event<> RewardedBase::OnAdLoaded;

namespace {

NetworkInitialization::Networks& networks() {
  static NetworkInitialization::Networks n;
  return n;
}

}  // namespace

const NetworkInitialization::Networks& NetworkInitialization::dictionaryNetworks() { return networks(); }

bool NetworkInitialization::Add(int key, std::unique_ptr<hv::Object> adapter) {
  // emplace leaves a held key's adapter untouched and returns false; a null adapter still takes
  // the key.
  return networks().emplace(key, std::move(adapter)).second;
}

void NetworkInitialization::Reset() {
  networks().clear();
  RewardedBase::OnAdCompleted.clear();
  RewardedBase::OnAdLoaded.clear();
}

}  // namespace harvona::Orvane::Base
