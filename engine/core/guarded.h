#pragma once
// Callbacks from content and game code (hooks, tasks, handlers, posted work)
// must not take the frame down: a throw becomes one error line and the caller
// goes on with the next one.
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/core/log.h"

namespace hv {

// Nothing when `f` returned; otherwise what it threw: what() of a std::exception,
// an empty text for anything else.
template <class F>
std::optional<std::string> failureOf(F&& f) {
  try {
    std::forward<F>(f)();
    return std::nullopt;
  } catch (const std::exception& e) {
    return std::string(e.what());
  } catch (...) {
    return std::string();
  }
}

// "<what> failed: <reason>", or "<what> failed" when there is no reason.
inline std::string failedLine(std::string_view what, std::string_view reason) {
  std::string line(what);
  line += " failed";
  if (!reason.empty()) {
    line += ": ";
    line += reason;
  }
  return line;
}

namespace guarded_detail {
template <class What>
std::string name(What& what) {
  if constexpr (std::is_invocable_v<What&>)
    return what();
  else
    return std::string(std::string_view(what));
}
}  // namespace guarded_detail

// Runs `f`; a throw is logged as failedLine(what, reason), after the module's tag
// when one is given. `what` is a text, or a function that makes it, so hot paths
// build no names unless something fails. True when `f` returned.
template <class What, class F>
bool guardedCall(Module m, What&& what, F&& f) {
  std::optional<std::string> failure = failureOf(std::forward<F>(f));
  if (!failure) return true;
  logError(m, failedLine(guarded_detail::name(what), *failure));
  return false;
}

template <class What, class F>
bool guardedCall(What&& what, F&& f) {
  std::optional<std::string> failure = failureOf(std::forward<F>(f));
  if (!failure) return true;
  logError(failedLine(guarded_detail::name(what), *failure));
  return false;
}

}  // namespace hv
