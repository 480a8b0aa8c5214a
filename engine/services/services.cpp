/*
 * Carries out what the game asks of the platform and keeps a list of those requests. openUrl
 * checks the address, records it and hands it to the opener; one made by programUrlOpener starts a
 * program, and a detached thread waits for that program to end. What became of a request comes
 * back through the notice queue, which other threads may fill and takeNotices empties. Only that
 * queue is locked; the request list and the other state of Services are not.
 */
#include "engine/services/services.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/core/log.h"
#include "engine/services/android_standins.h"

extern char** environ;

namespace hv {

int Random::range(int min, int max) {
  if (max <= min) return min;
  // This distribution includes both ends, hence max - 1: range(0, 3) gives 0, 1 or 2.
  return std::uniform_int_distribution<int>(min, max - 1)(engine_);
}

float Random::range(float min, float max) {
  if (max <= min) return min;
  // This distribution leaves out its upper end, so the end is moved one float up to bring max
  // itself within reach.
  return std::uniform_real_distribution<float>(min, std::nextafter(max, max + 1.0f))(engine_);
}

bool isWebUrl(std::string_view url) {
  std::string lower(url.substr(0, 8));
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  bool scheme = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
  bool clean = std::none_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f || c == ' '; });
  return scheme && clean && url.size() > 8;
}

// Held by shared_ptr so that notifiers can watch it weakly. The mutex guards both the queue and
// the counter. Ids only count up, so one still names its notice after older ones have left the
// queue.
struct Services::NoticeBox {
  std::mutex mutex;
  std::deque<std::pair<uint64_t, ServiceNotice>> queue;
  uint64_t next = 0;

  uint64_t push(ServiceNotice n) {
    std::lock_guard lock(mutex);
    queue.emplace_back(next, std::move(n));
    while (queue.size() > kMaxNotices) queue.pop_front();
    return next++;
  }
  // The notice `id` becomes `kind` where it waits; one already taken or dropped is told anew.
  void settle(uint64_t id, ServiceNotice::Kind kind, const std::string& detail) {
    {
      std::lock_guard lock(mutex);
      for (auto& [at, n] : queue)
        if (at == id) {
          n.kind = kind;
          return;
        }
    }
    // The lock is released by now: push takes the same mutex, which is not recursive, and would
    // otherwise deadlock.
    push({kind, detail});
  }
};

Services::Services() : notices_(std::make_shared<NoticeBox>()), android_(std::make_unique<DesktopAndroid>(this)) {}
Services::~Services() = default;

void Services::notify(ServiceNotice notice) { notices_->push(std::move(notice)); }

std::function<void(ServiceNotice)> Services::notifier() {
  return [box = std::weak_ptr<NoticeBox>(notices_)](ServiceNotice n) {
    if (auto b = box.lock()) b->push(std::move(n));
  };
}

std::vector<ServiceNotice> Services::takeNotices() {
  std::lock_guard lock(notices_->mutex);
  std::vector<ServiceNotice> out;
  out.reserve(notices_->queue.size());
  for (auto& entry : notices_->queue) out.push_back(std::move(entry.second));
  // The id counter is not reset, so a later settle for a notice taken here finds no match and adds
  // a new one.
  notices_->queue.clear();
  return out;
}

void Services::setAndroid(std::unique_ptr<AndroidBridge> bridge) {
  android_ = bridge ? std::move(bridge) : std::make_unique<DesktopAndroid>(this);
}

bool Services::openUrl(std::string_view url) {
  if (!isWebUrl(url)) {
    logError(Module::Services, "refused to open '" + std::string(url) + "': only http and https addresses are opened");
    record("openUrlRefused", std::string(url));
    return false;
  }
  record("openUrl", std::string(url));
  // Without an opener the record alone counts as success, and no notice is queued.
  if (!opener_) return true;
  // Told before the handler starts: its failure, from the reaping thread, may
  // come before the opener returns, and must stay the newest word.
  const uint64_t told = notices_->push({ServiceNotice::Kind::OpeningBrowser, std::string(url)});
  const bool started = opener_(std::string(url));
  if (!started) notices_->settle(told, ServiceNotice::Kind::NoBrowser, std::string(url));
  return started;
}

void Services::quit() {
  quitRequested_ = true;
  record("quit", "");
}

void Services::record(std::string kind, std::string detail) { requests_.push_back({std::move(kind), std::move(detail)}); }

bool openUrlWith(const std::string& program, const std::string& url, std::function<void()> failed) {
  // Checked here too, since this can be called without openUrl. The argument then starts with
  // "http", so the program cannot take it for an option.
  if (!isWebUrl(url)) return false;
  pid_t pid;
  std::string prog = program;
  char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
  if (posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ) != 0) {
    logWarning(Module::Services, "could not start " + program + " for " + url);
    return false;
  }
  // The handler may keep running (a browser); wait for it off the frame so its
  // exit leaves no zombie behind.
  const auto started = std::chrono::steady_clock::now();
  std::thread([pid, started, failed = std::move(failed)] {
    int status = 0;
    pid_t got;
    while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    const bool ok = got == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // An exit code of 3 after 2 seconds calls `failed`; the same code after 15 seconds does not.
    // Death by a signal counts as a failure too.
    if (!ok && failed && std::chrono::steady_clock::now() - started < std::chrono::seconds(kOpenFailureSeconds))
      failed();
  }).detach();
  return true;
}

bool openUrlWithDesktop(const std::string& url) { return openUrlWith("xdg-open", url); }

Services::UrlOpener programUrlOpener(Services& services, std::string program) {
  // Captures the notifier and not `services`, because the reaping thread may still run after they
  // are gone.
  return [notify = services.notifier(), program = std::move(program)](const std::string& url) {
    return openUrlWith(program, url, [notify, url] {
      logWarning(Module::Services, "no browser could be started for " + url);
      notify({ServiceNotice::Kind::NoBrowser, url});
    });
  };
}

}  // namespace hv
