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

  // Only http and https addresses are passed on; anything else is refused and logged.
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

  AndroidBridge& android() { return *android_; }
  // Tests swap in a RecordingAndroid; null puts the desktop stand-in back.
  void setAndroid(std::unique_ptr<AndroidBridge> bridge);

private:
  std::vector<ServiceRequest> requests_;
  std::unique_ptr<AndroidBridge> android_;
  UrlOpener opener_;
  Random random_;
  bool quitRequested_ = false;
  int screenWidth_ = 1280;
  int screenHeight_ = 720;
};

bool isWebUrl(std::string_view url);
// Starts `program` with the web address as its one argument, no shell in
// between, and reaps it when it exits; false when refused or not started.
bool openUrlWith(const std::string& program, const std::string& url);
// The desktop's URL handler, xdg-open.
bool openUrlWithDesktop(const std::string& url);

}  // namespace hv
