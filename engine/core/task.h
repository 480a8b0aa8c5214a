#pragma once
// Stepwise tasks: C++20 coroutines owned by a component.
//
//   hv::Task Loader::run() {
//     co_await hv::nextFrame();
//     co_await hv::seconds(1.5f);        // game time; stands still at time scale 0
//     co_await hv::realSeconds(0.5f);    // real time
//     co_await hv::until([&] { return ready; });
//     co_await hv::untilDone(op);        // an operation's completion
//     co_await otherTask();              // runs a child task to its end
//   }
//   startTask(run());
//
// GCC 12 destroys twice a lambda (or aggregate) temporary made inside a co_await
// expression when it owns something: `until([op] { ... })` with a shared_ptr
// captured by value frees the operation under the task. Capture by reference,
// name the lambda first, or use untilDone(op).
//
// Resumed by the world once per frame after onUpdate; dropped (never resumed
// again, frame destroyed) when the owner's object is deactivated or destroyed.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/ref.h"

namespace hv {

class Component;
class World;
struct TaskState;

class Task {
public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    TaskState* state = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    Task get_return_object() { return Task(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  Task() = default;
  explicit Task(Handle h) : handle_(h) {}
  Task(Task&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
  Task& operator=(Task&& o) noexcept;
  Task(const Task&) = delete;
  ~Task();

  // Awaiting a task from another task runs it as a child.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent);
  void await_resume();

  Handle release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

private:
  Handle handle_;
};

enum class WaitKind { Start, Frame, GameTime, RealTime, Until };

struct TaskState {
  World* world = nullptr;
  Ref<Component> owner;
  Component* ownerRaw = nullptr;  // for cancellation by owner after it died
  Task::Handle root;
  Task::Handle leaf;
  WaitKind wait = WaitKind::Start;
  uint64_t frame = 0;
  double until = 0.0;
  std::function<bool()> predicate;
  bool running = false;
  bool cancelled = false;
  bool done = false;
};

struct WaitAwaiter {
  WaitKind kind;
  double amount = 0.0;
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h);
  void await_resume() const noexcept {}
};

inline WaitAwaiter nextFrame() { return {WaitKind::Frame, 0.0, {}}; }
inline WaitAwaiter seconds(double s) { return {WaitKind::GameTime, s, {}}; }
inline WaitAwaiter realSeconds(double s) { return {WaitKind::RealTime, s, {}}; }
// Checked once per frame.
inline WaitAwaiter until(std::function<bool()> pred) { return {WaitKind::Until, 0.0, std::move(pred)}; }
// Until op->isDone(); holds the operation meanwhile.
template <class Op>
WaitAwaiter untilDone(std::shared_ptr<Op> op) {
  return until([op = std::move(op)] { return op->isDone(); });
}

class TaskScheduler {
public:
  explicit TaskScheduler(World& world) : world_(world) {}
  ~TaskScheduler();
  void start(Component& owner, Task task);
  // One pass over the tasks that were waiting when it began.
  void resume();
  void cancel(Component& owner);
  size_t size() const { return tasks_.size(); }

private:
  bool ready(const TaskState& s) const;
  void run(TaskState& s);
  void sweep();

  World& world_;
  std::vector<std::unique_ptr<TaskState>> tasks_;
  bool dirty_ = false;
  bool inPass_ = false;
};

}  // namespace hv
