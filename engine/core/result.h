#pragma once
// How new code hands back a failure: a value, or the text of what went wrong,
// which the caller must look at. `return Failure{"..."};` makes the failed one.
#include <string>
#include <utility>
#include <variant>

#include "engine/core/assert.h"

namespace hv {

struct Failure {
  std::string error;
};

template <class T>
class [[nodiscard]] Result {
public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Only on an ok() result: reading the value of a failure is a broken invariant.
  T& value() & {
    HV_ASSERT_MSG(ok(), "the value of a failed result");
    return std::get<0>(state_);
  }
  const T& value() const& {
    HV_ASSERT_MSG(ok(), "the value of a failed result");
    return std::get<0>(state_);
  }
  T&& value() && {
    HV_ASSERT_MSG(ok(), "the value of a failed result");
    return std::get<0>(std::move(state_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  // Empty on an ok() result.
  const std::string& error() const {
    static const std::string kNone;
    return ok() ? kNone : std::get<1>(state_);
  }

private:
  std::variant<T, std::string> state_;
};

}  // namespace hv
