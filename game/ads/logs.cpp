/*
 * Filters ad messages by severity and configured level. Errors return before the configuration is
 * read; a severity with no branch of its own falls through unwritten.
 */
#include "game/ads/logs.h"

#include "engine/core/log.h"
#include "game/ads/config/ad_sequence.h"

namespace harvona::Orvane::Logger {

void Logs::ShowLog(std::string_view message, Severity severity) {
  if (severity == Severity::Error) {
    hv::logError(message);
    return;
  }
  if (SO::AdSequence::Instance().logType != Base::NetworkType::LogLevel::Full) return;
  if (severity == Severity::Warning)
    hv::logWarning(message);
  else if (severity == Severity::Info)
    hv::logInfo(message);
}

}  // namespace harvona::Orvane::Logger
