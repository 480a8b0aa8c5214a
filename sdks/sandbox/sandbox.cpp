/*
 * Ties the networks' worker threads, their settings and the ads on screen to one host world.
 * attach adds a system to that world, whose late frame calls tick: it moves the followed clocks,
 * waits briefly for answers that are due and then advances the screen. When the system is
 * destroyed it detaches, and the networks go on in real time on their own threads. The mutex
 * guards the settings, the network map and the clock; it is not recursive, so waiting, joining and
 * calls to other locking methods are done without it.
 */
#include "sdks/sandbox/sandbox.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "sdks/sandbox/presenter.h"

namespace hv::sdks {

namespace {

// In real seconds, for each network. The waits run one after another, so three busy networks can
// hold up a frame for about 0.15 s.
constexpr double kSettleSeconds = 0.05;

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Lives in the host world: drives the networks' clocks and the screen from the
// world's unscaled time, and lets the sandbox go when the world goes.
class SandboxHost : public System {
public:
  explicit SandboxHost(double offset) : offset_(offset) {}
  // detach ignores a world that is not the host, so a system left in an earlier world can go later
  // without cutting off the current one.
  ~SandboxHost() override {
    if (world_) Sandbox::instance().detach(*world_);
  }
  void lateFrame(World& world) override {
    world_ = &world;
    Sandbox& sandbox = Sandbox::instance();
    // A former host may still be running frames; its time must not move the clocks of the new one.
    if (sandbox.host() != &world) return;
    sandbox.tick(world.time.unscaledTime + offset_);
    presenter_.sync(world, sandbox.screen());
  }
  Presenter presenter_;
  World* world_ = nullptr;
  double offset_;
};

}  // namespace

Sandbox& Sandbox::instance() {
  static Sandbox sandbox;
  return sandbox;
}

Behaviour Sandbox::behaviour(std::string_view network, AdFormat format) const {
  std::lock_guard lock(mutex_);
  return behaviours_.get(network, format);
}

// The timing is copied into the ad, so settings changed later do not affect an ad already made.
// Formats other than rewarded get a video length of 0.
ScreenAd Sandbox::fullScreenAd(std::string_view network, AdFormat format, std::string adUnitId) const {
  const Behaviour b = behaviour(network, format);
  ScreenAd ad;
  ad.network = std::string(network);
  ad.format = format;
  ad.adUnitId = std::move(adUnitId);
  ad.fullScreen = true;
  ad.closeDelay = b.closeDelay;
  ad.videoLength = format == AdFormat::Rewarded ? b.videoLength : 0.0;
  return ad;
}

void Sandbox::setBehaviour(std::string_view network, AdFormat format, const Behaviour& behaviour) {
  std::lock_guard lock(mutex_);
  behaviours_.set(network, format, behaviour);
}

Result<int> Sandbox::applySettings(const nlohmann::json& settings, std::string_view where) {
  std::lock_guard lock(mutex_);
  return behaviours_.apply(settings, where);
}

Result<int> Sandbox::applyOption(std::string_view option) {
  std::lock_guard lock(mutex_);
  return behaviours_.applyOption(option);
}

Result<int> Sandbox::loadSettingsFile(const std::filesystem::path& file) {
  std::error_code ec;
  // With an error code exists does not throw, so a path that cannot be examined counts as missing
  // too.
  if (!std::filesystem::exists(file, ec)) return 0;
  std::ifstream in(file);
  if (!in) return Failure{file.string() + ": cannot be read"};
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (j.is_discarded()) return Failure{file.string() + ": not valid JSON"};
  return applySettings(j, file.string());
}

LoadAnswer Sandbox::answerLoad(std::string_view network, AdFormat format) {
  std::lock_guard lock(mutex_);
  // Read from the table directly: behaviour() would lock the mutex a second time.
  const Behaviour b = behaviours_.get(network, format);
  LoadAnswer a;
  std::tie(a.filled, a.latency) = behaviours_.draw(network, format);
  if (!a.filled) a.error = b.error;
  return a;
}

std::shared_ptr<Network> Sandbox::network(std::string_view name) {
  std::lock_guard lock(mutex_);
  // The key ignores case, the name keeps the first spelling: "AdMob" and then "admob" give one
  // network named "AdMob".
  auto& slot = networks_[lower(name)];
  if (!slot) {
    slot = std::make_shared<Network>();
    slot->name = std::string(name);
    // attach only reaches networks that exist at that moment, so one created later picks up the
    // loop and the clock here.
    if (host_) {
      slot->route.setLoop(&host_->dispatcher);
      if (followHost_) slot->thread.driveClock(clock_);
    }
  }
  return slot;
}

void Sandbox::attach(World& world) {
  if (host_ == &world) return;
  if (host_) detach(*host_);
  // With a network at 12.4, clock_ at 10 and a new world at time 0, latest and the offset are
  // 12.4; a frame at world time 1 then drives the clocks to 13.4.
  double latest = 0.0;
  {
    std::lock_guard lock(mutex_);
    for (auto& [key, n] : networks_) latest = std::max(latest, n->thread.now());
    latest = std::max(latest, clock_);
  }
  // The clocks never run back: a new world's time continues from the latest reading.
  const double offset = latest - world.time.unscaledTime;
  auto& host = static_cast<SandboxHost&>(world.addSystem(std::make_unique<SandboxHost>(offset)));
  // Set now, not at the first late frame, so a world that goes before its first frame still
  // detaches.
  host.world_ = &world;
  screen_.clear();
  std::lock_guard lock(mutex_);
  host_ = &world;
  clock_ = latest;
  for (auto& [key, n] : networks_) {
    n->route.setLoop(&world.dispatcher);
    if (followHost_) n->thread.driveClock(clock_);
  }
}

void Sandbox::followHostClock(bool follow) {
  std::lock_guard lock(mutex_);
  followHost_ = follow;
  for (auto& [key, n] : networks_) {
    // Without a host nothing would move a driven clock, so the networks stay on real time until
    // attach.
    if (follow && host_)
      n->thread.driveClock(clock_);
    else
      n->thread.useRealClock();
  }
}

void Sandbox::detach(World& world) {
  std::lock_guard lock(mutex_);
  if (host_ != &world) return;
  host_ = nullptr;
  for (auto& [key, n] : networks_) {
    // Waits for a post in progress, so no event reaches the dispatcher after this; later events
    // run on the network's thread.
    n->route.setLoop(nullptr);
    n->thread.useRealClock();
  }
  screen_.clear();
}

void Sandbox::tick(double now) {
  // The shared pointers keep the networks alive while settle waits without the mutex. Work on
  // their threads may call answerLoad or network, which need it, and would otherwise stall until
  // the limit.
  std::vector<std::shared_ptr<Network>> networks;
  {
    std::lock_guard lock(mutex_);
    clock_ = std::max(clock_, now);
    if (followHost_)
      for (auto& [key, n] : networks_) {
        n->thread.driveClock(clock_);
        networks.push_back(n);
      }
  }
  // Answers due by now reach the next frame, however fast frames are stepped; a
  // network that is slower than this only answers a frame or so later.
  for (auto& n : networks) n->thread.settle(kSettleSeconds);
  // The screen follows the host's time even when the networks run on real time.
  screen_.advance(now);
}

void Sandbox::reset() {
  std::unordered_map<std::string, std::shared_ptr<Network>> networks;
  {
    std::lock_guard lock(mutex_);
    networks.swap(networks_);
    behaviours_.clear();
  }
  networks.clear();  // joins the threads outside the lock: their work may ask for a network
  {
    std::lock_guard lock(mutex_);
    // The host and clock_ stay as they are, so networks created after a reset join the attached
    // world at its current time.
    followHost_ = true;
  }
  requests_.clear();
  screen_.clear();
}

}  // namespace hv::sdks
