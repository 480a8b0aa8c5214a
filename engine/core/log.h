#pragma once
// Process-wide log with pluggable sinks and a numbered history, so tools can
// ask for "every line since N". Safe to call from any thread.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace hv {

enum class Severity { Info, Warning, Error };

const char* severityName(Severity s);

struct LogLine {
  uint64_t seq = 0;
  Severity severity = Severity::Info;
  std::string text;
};

class Log {
public:
  using Sink = std::function<void(const LogLine&)>;

  static Log& instance();

  void write(Severity s, std::string_view text);
  // Returns a token for removeSink.
  int addSink(Sink sink);
  void removeSink(int token);
  // Lines with seq >= since that are still in the history.
  std::vector<LogLine> since(uint64_t since) const;
  uint64_t nextSeq() const;
  void setEcho(bool toStderr);
  bool echoes() const;

private:
  Log() = default;
  mutable std::mutex mutex_;
  std::vector<std::pair<int, Sink>> sinks_;
  std::vector<LogLine> history_;  // bounded; oldest dropped first
  uint64_t nextSeq_ = 0;
  int nextToken_ = 1;
  bool echo_ = true;
};

inline void logInfo(std::string_view text) { Log::instance().write(Severity::Info, text); }
inline void logWarning(std::string_view text) { Log::instance().write(Severity::Warning, text); }
inline void logError(std::string_view text) { Log::instance().write(Severity::Error, text); }

// The part of the engine a line comes from, as the tag its lines start with
// ("physics: ..."), so a line tells where it was said without guessing from its
// wording. Lines whose wording the game fixes go through the untagged calls.
enum class Module { Core, Content, Physics, Render, Audio, Prefs, Ui, Anim, Services };

const char* moduleTag(Module m);
void logTagged(Module m, Severity s, std::string_view text);

inline void logInfo(Module m, std::string_view text) { logTagged(m, Severity::Info, text); }
inline void logWarning(Module m, std::string_view text) { logTagged(m, Severity::Warning, text); }
inline void logError(Module m, std::string_view text) { logTagged(m, Severity::Error, text); }

// Collects lines for the lifetime of the object; tests assert on what was logged.
class LogCapture {
public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> lines() const;
  std::vector<std::string> errors() const;
  std::vector<std::string> warnings() const;
  bool contains(std::string_view fragment) const;
  void clear();

private:
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
  int token_;
};

}  // namespace hv
