#pragma once
// How a sandbox network answers, per network and ad format: how long a load
// takes, how often it fills, the error a load without fill reports, and the
// seed of the draws. Settings come from a JSON file, the command line or the
// driver; what is not set keeps its default.
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/result.h"

namespace hv::sdks {

enum class AdFormat { Banner, Interstitial, Rewarded, Native };
inline constexpr AdFormat kAdFormats[] = {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded,
                                          AdFormat::Native};

// "banner", "interstitial", "rewarded", "native".
const char* formatName(AdFormat format);
std::optional<AdFormat> formatFromName(std::string_view name);

struct Behaviour {
  double latency = 0.5;   // seconds from the request to its answer
  double jitter = 0.0;    // up to this many seconds more, drawn per load
  double fillRate = 1.0;  // share of loads that fill, 0..1
  std::string error = "No fill";
  uint32_t seed = 1;
  double closeDelay = 2.0;   // full-screen ads: seconds before the close button shows
  double videoLength = 5.0;  // rewarded videos: seconds until they pay
  bool rewardCheck = true;   // rewarded videos of networks that check rewards on their server: passed
};

// Network names compare without regard to case ("AdMob", "admob").
class BehaviourTable {
public:
  Behaviour get(std::string_view network, AdFormat format) const;
  // Replaces the entry and restarts its draws from its seed.
  void set(std::string_view network, AdFormat format, const Behaviour& behaviour);
  // The next load of that kind: whether it fills and its latency; draws in request order.
  std::pair<bool, double> draw(std::string_view network, AdFormat format);

  // {"AdMob": {"interstitial": {"fillRate": 0}, "*": {"latency": 2}}}: each key
  // given changes that value only; "*" stands for every format. The number of
  // values set; on a fault nothing is applied and the failure is one line
  // ("where: AdMob.rewarded.latency: ...").
  Result<int> apply(const nlohmann::json& settings, std::string_view where);
  // "AdMob.interstitial.fillRate=0,AdMob.*.latency=2" (the command-line form).
  Result<int> applyOption(std::string_view option);
  void clear() { entries_.clear(); }

private:
  struct Entry {
    Behaviour behaviour;
    std::mt19937 rng;
  };
  Entry& entry(std::string_view network, AdFormat format);
  std::map<std::pair<std::string, AdFormat>, Entry> entries_;
};

}  // namespace hv::sdks
