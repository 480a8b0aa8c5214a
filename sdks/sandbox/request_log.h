#pragma once
// What the game asked of the sandbox networks, in order, for tests and the
// driver: every initialisation, load, show, hide and destroy with its ad unit,
// its extras ("npa"), metadata ("gdpr"), size and position.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace hv::sdks {

struct AdRequestRecord {
  uint64_t seq = 0;
  std::string network;   // "AdMob"
  std::string format;    // "banner", "interstitial", "rewarded", "native"; empty for "initialize"
  std::string op;        // "initialize", "load", "show", "hide", "destroy"
  std::string adUnitId;
  std::map<std::string, std::string> extras;
  std::string size;      // banners: "BANNER" or "SMART_BANNER"
  int width = 0;         // banners: the size asked for, in points; 0 for full width
  int height = 0;
  std::string position;  // banners: "Top", "TopLeft", ... "BottomRight"
};

nlohmann::json toJson(const AdRequestRecord& r);

// Safe from any thread.
class RequestLog {
public:
  void add(AdRequestRecord record);
  std::vector<AdRequestRecord> all() const;
  // The records of one network and operation ("AdMob", "load").
  std::vector<AdRequestRecord> find(const std::string& network, const std::string& op) const;
  void clear();

private:
  mutable std::mutex mutex_;
  std::vector<AdRequestRecord> records_;
  uint64_t next_ = 1;
};

}  // namespace hv::sdks
