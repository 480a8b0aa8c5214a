#pragma once
// The process-wide sandbox: the behaviour settings, the request log, one worker
// thread and event route per network, the ads on screen, and the host world
// whose main loop receives the networks' events and shows their ads. Like a
// real SDK it lives for the process; tests call reset() between cases.
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "sdks/sandbox/behaviour.h"
#include "sdks/sandbox/request_log.h"
#include "sdks/sandbox/screen.h"
#include "sdks/sandbox/sdk_event.h"
#include "sdks/sandbox/sdk_thread.h"

namespace hv {
class World;
}

namespace hv::sdks {

struct Network {
  std::string name;
  SdkThread thread;
  EventRoute route;
  // Networks whose SDK is started once per process; reset() forgets it with the network.
  std::atomic<bool> initialized{false};
};

struct LoadAnswer {
  bool filled = true;
  std::string error;  // the behaviour's error text when not filled
  double latency = 0.0;
};

// Where settings come from when the app starts: content/ads/sandbox.json.
inline constexpr const char* kSandboxSettingsFile = "ads/sandbox.json";

class Sandbox {
public:
  static Sandbox& instance();

  // ---- behaviour (any thread) ----
  Behaviour behaviour(std::string_view network, AdFormat format) const;
  void setBehaviour(std::string_view network, AdFormat format, const Behaviour& behaviour);
  // A full-screen test ad of the network, timed as its behaviour says.
  ScreenAd fullScreenAd(std::string_view network, AdFormat format, std::string adUnitId) const;
  // The number of values set; on a fault one line, and nothing changes.
  Result<int> applySettings(const nlohmann::json& settings, std::string_view where);
  Result<int> applyOption(std::string_view option);
  // A missing file sets nothing (the defaults hold).
  Result<int> loadSettingsFile(const std::filesystem::path& file);
  // Decides a load now, in request order: filled or not, after which latency.
  LoadAnswer answerLoad(std::string_view network, AdFormat format);

  // ---- records (any thread) ----
  RequestLog& requests() { return requests_; }

  // ---- networks ----
  // Created on first use; kept until reset().
  std::shared_ptr<Network> network(std::string_view name);

  // ---- screen and host (main loop) ----
  Screen& screen() { return screen_; }
  // Makes `world` the host: events of every network are raised on its main loop,
  // the networks' clocks follow its unscaled time, shown ads are drawn in it. The
  // host lets go by itself when the world goes.
  void attach(World& world);
  void detach(World& world);
  World* host() const { return host_; }
  // True (the default): the networks' clocks follow the host's unscaled time and
  // each host frame waits for the answers due by then. False: real time, answers
  // land whenever the network gets to them, as on a phone (the race tests).
  void followHostClock(bool follow);

  // Stops every network thread (dropping what has not run), forgets settings,
  // records and screen ads. Tests only; no SDK object may be in use.
  void reset();

  // The host's frame: the networks' clocks and the screen move to `now`.
  void tick(double now);

private:
  Sandbox() = default;
  mutable std::mutex mutex_;
  BehaviourTable behaviours_;
  RequestLog requests_;
  std::unordered_map<std::string, std::shared_ptr<Network>> networks_;  // by lower-case name
  Screen screen_;
  World* host_ = nullptr;
  double clock_ = 0.0;
  bool followHost_ = true;
};

}  // namespace hv::sdks
