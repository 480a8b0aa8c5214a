#pragma once
// The ad layer's one way to the log: error lines always; warning and info lines
// only when the configuration's log level is Full.
#include <string_view>

namespace harvona::Orvane::Logger {

class Logs {
public:
  // The platform log's severity codes.
  enum class Severity : int { Error = 0, Assert = 1, Warning = 2, Info = 3, Exception = 4 };

  // Assert and exception lines are never written.
  static void ShowLog(std::string_view message, Severity severity);
};

}  // namespace harvona::Orvane::Logger
