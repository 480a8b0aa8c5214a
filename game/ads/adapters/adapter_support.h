#pragma once
// What every network's adapters share: their log lines, which are also the
// adapter's last event (and, for a failure, its last error) for the mediation
// debugger, and SDK handlers that cross to the main loop.
#include <memory>
#include <string>

#include "game/ads/base/ad_bases.h"
#include "game/ads/base/main_loop.h"
#include "game/ads/logs.h"

namespace harvona::Orvane::Adpater {

inline void log(Base::AdapterStatus& adapter, const std::string& line) {
  adapter.noteEvent(line);
  Logger::Logs::ShowLog(line, Logger::Logs::Severity::Info);
}
inline void logFailure(Base::AdapterStatus& adapter, const std::string& line) {
  adapter.noteError(line);
  Logger::Logs::ShowLog(line, Logger::Logs::Severity::Info);
}

// An SDK handler that runs `handler` on the main loop, with copies of the
// event's arguments, while the adapter behind `life` exists.
template <class F>
auto toMainLoop(const std::shared_ptr<int>& life, F handler) {
  return [life = std::weak_ptr<void>(life), handler](const auto&... args) {
    Base::MainLoop::post(life, [handler, args...] { handler(args...); });
  };
}

}  // namespace harvona::Orvane::Adpater
