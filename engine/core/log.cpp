/*
 * Passes each log line to the history, stderr and the registered sinks. The free functions build a
 * text and end in Log::write(), which numbers the line and stores it under the mutex, then echoes
 * and delivers it once the mutex is released. LogCapture is one such sink: it registers itself on
 * construction, copies what it receives into its own list under its own mutex, and unregisters on
 * destruction.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>

namespace hv {

namespace {
constexpr size_t kHistoryLimit = 20000;
}

const char* severityName(Severity s) {
  switch (s) {
    case Severity::Info: return "info";
    case Severity::Warning: return "warning";
    case Severity::Error: return "error";
  }
  return "info";
}

const char* moduleTag(Module m) {
  switch (m) {
    case Module::Core: return "core";
    case Module::Content: return "content";
    case Module::Physics: return "physics";
    case Module::Render: return "render";
    case Module::Audio: return "audio";
    case Module::Prefs: return "prefs";
    case Module::Ui: return "ui";
    case Module::Anim: return "anim";
    case Module::Services: return "services";
  }
  return "core";
}

void logTagged(Module m, Severity s, std::string_view text) {
  std::string line = moduleTag(m);
  line += ": ";
  line += text;
  Log::instance().write(s, line);
}

Log& Log::instance() {
  // Built on first use, so code that logs during static initialisation elsewhere still finds a
  // constructed log.
  static Log log;
  return log;
}

void Log::write(Severity s, std::string_view text) {
  // The sinks are copied under the lock and called after it, because mutex_ is not recursive: a
  // sink that logs, or adds or removes a sink, would otherwise deadlock.
  std::vector<Sink> sinks;
  LogLine line;
  bool echo;
  {
    std::lock_guard lock(mutex_);
    line = LogLine{nextSeq_++, s, std::string(text)};
    // At 20000 lines the oldest 5000 go in one erase, so the cost of shifting the rest is paid
    // once per 5000 writes rather than on each one.
    if (history_.size() >= kHistoryLimit) history_.erase(history_.begin(), history_.begin() + kHistoryLimit / 4);
    history_.push_back(line);
    sinks.reserve(sinks_.size());
    for (auto& [token, sink] : sinks_) sinks.push_back(sink);
    echo = echo_;
  }
  if (echo) std::fprintf(stderr, "[%s] %s\n", severityName(s), line.text.c_str());
  for (auto& sink : sinks) sink(line);
}

int Log::addSink(Sink sink) {
  std::lock_guard lock(mutex_);
  int token = nextToken_++;
  sinks_.emplace_back(token, std::move(sink));
  return token;
}

void Log::removeSink(int token) {
  std::lock_guard lock(mutex_);
  std::erase_if(sinks_, [token](const auto& p) { return p.first == token; });
}

// The bound is inclusive: if nextSeq() gave 7 before some work, since(7) returns what was logged
// from then on.
std::vector<LogLine> Log::since(uint64_t since) const {
  std::lock_guard lock(mutex_);
  std::vector<LogLine> out;
  for (const auto& line : history_)
    if (line.seq >= since) out.push_back(line);
  return out;
}

uint64_t Log::nextSeq() const {
  std::lock_guard lock(mutex_);
  return nextSeq_;
}

void Log::setEcho(bool toStderr) {
  std::lock_guard lock(mutex_);
  echo_ = toStderr;
}

bool Log::echoes() const {
  std::lock_guard lock(mutex_);
  return echo_;
}

LogCapture::LogCapture() {
  token_ = Log::instance().addSink([this](const LogLine& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
  });
}

LogCapture::~LogCapture() { Log::instance().removeSink(token_); }

std::vector<LogLine> LogCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

static std::vector<std::string> textsOf(const std::vector<LogLine>& lines, Severity s) {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.severity == s) out.push_back(l.text);
  return out;
}

// lines() returns a copy taken under the lock, so the filtering runs without holding it.
std::vector<std::string> LogCapture::errors() const { return textsOf(lines(), Severity::Error); }
std::vector<std::string> LogCapture::warnings() const { return textsOf(lines(), Severity::Warning); }

bool LogCapture::contains(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const LogLine& l) { return l.text.find(fragment) != std::string::npos; });
}

void LogCapture::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace hv
