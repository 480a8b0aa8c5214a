#pragma once
// What the game asks of the platform: links, quitting, randomness, screen size,
// the Android bridge. Every request is recorded, so tests and tools can see what
// was asked. The web request is in web_request.h.
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/services/android_bridge.h"

namespace hv {

struct ServiceRequest {
  std::string kind;    // "openUrl", "quit", ...
  std::string detail;
};

// What became of a request the player made, for the game to tell them: a phone
// shows its own sign, a desktop has only the game's.
struct ServiceNotice {
  enum class Kind { TextCopied, CopyFailed, OpeningBrowser, NoBrowser };
  Kind kind;
  std::string detail;  // the text copied (or not), the address opened (or not)
};

class Random {
public:
  explicit Random(uint32_t seed = 1) : engine_(seed) {}
  void seed(uint32_t s) { engine_.seed(s); }
  // [min, max) for ints; a max not above min gives min.
  int range(int min, int max);
  // [min, max] for floats.
  float range(float min, float max);
  float value() { return range(0.0f, 1.0f); }

private:
  std::mt19937 engine_;
};

class Services {
public:
  using UrlOpener = std::function<bool(const std::string& url)>;

  // The Android bridge is the desktop stand-in (see android_standins.h).
  Services();
  ~Services();
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  // Only http and https addresses are passed on; anything else is refused and
  // logged. With an opener, its answer is also a notice (opening, or no browser).
  bool openUrl(std::string_view url);
  void quit();
  bool quitRequested() const { return quitRequested_; }
  void record(std::string kind, std::string detail);

  Random& random() { return random_; }
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  void setScreenSize(int w, int h) {
    screenWidth_ = w;
    screenHeight_ = h;
  }

  const std::vector<ServiceRequest>& requests() const { return requests_; }
  // Without one, URLs are only recorded (headless runs, tests).
  void setUrlOpener(UrlOpener opener) { opener_ = std::move(opener); }

  // From any thread; a notice waits until taken, the oldest going first beyond kMaxNotices.
  static constexpr size_t kMaxNotices = 8;
  void notify(ServiceNotice notice);
  // For a thread that may outlive these services: once they are gone it does nothing.
  std::function<void(ServiceNotice)> notifier();
  std::vector<ServiceNotice> takeNotices();

  AndroidBridge& android() { return *android_; }
  // Tests swap in a RecordingAndroid; null puts the desktop stand-in back.
  void setAndroid(std::unique_ptr<AndroidBridge> bridge);

private:
  struct NoticeBox;
  std::shared_ptr<NoticeBox> notices_;
  std::vector<ServiceRequest> requests_;
  std::unique_ptr<AndroidBridge> android_;
  UrlOpener opener_;
  Random random_;
  bool quitRequested_ = false;
  int screenWidth_ = 1280;
  int screenHeight_ = 720;
};

bool isWebUrl(std::string_view url);
// A handler that fails within this long could not open the address (xdg-open
// finding no browser); a later exit is the browser's own.
inline constexpr int kOpenFailureSeconds = 10;
// Starts `program` with the web address as its one argument, no shell in
// between, and reaps it when it exits; false when refused or not started.
// `failed` runs on the reaping thread when the program exits unsuccessfully
// within kOpenFailureSeconds.
bool openUrlWith(const std::string& program, const std::string& url, std::function<void()> failed = {});
// The desktop's URL handler, xdg-open.
bool openUrlWithDesktop(const std::string& url);
// An opener for `services` that starts `program` and, should it fail
// afterwards, notifies them that no browser could be started.
Services::UrlOpener programUrlOpener(Services& services, std::string program);

}  // namespace hv
