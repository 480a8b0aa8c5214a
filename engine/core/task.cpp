/*
 * Drives coroutine tasks for components. Starting a task wraps its root frame in a TaskState and
 * runs it to its first suspension; later passes resume it when its recorded wait is over. Awaiting
 * a child moves the state's leaf down to it and finishing moves it back up, so the scheduler only
 * ever resumes the leaf. Finished and cancelled tasks stay listed until a sweep destroys their
 * frames.
 */
#include "engine/core/task.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/guarded.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace hv {

std::coroutine_handle<> Task::FinalAwaiter::await_suspend(Handle h) noexcept {
  auto& p = h.promise();
  if (p.continuation) {
    // The continuation was stored from a Task::Handle, so its address converts back to one.
    // Returning it resumes the parent at once, within the same pass.
    p.state->leaf = Handle::from_address(p.continuation.address());
    return p.continuation;
  }
  p.state->done = true;
  return std::noop_coroutine();
}

Task& Task::operator=(Task&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = {};
  }
  return *this;
}

Task::~Task() {
  if (handle_) handle_.destroy();
}

std::coroutine_handle<> Task::await_suspend(Handle parent) {
  auto& child = handle_.promise();
  child.state = parent.promise().state;
  child.continuation = parent;
  child.state->leaf = handle_;
  return handle_;
}

// A child's exception surfaces at the parent's co_await, which may catch it; uncaught, it climbs
// to the root, where run() picks it up.
void Task::await_resume() {
  if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
}

void WaitAwaiter::await_suspend(Task::Handle h) {
  TaskState* s = h.promise().state;
  const Time& t = s->world->time;
  s->leaf = h;
  s->wait = kind;
  // A frame wait begun in frame 10 is ready from frame 11 on.
  s->frame = t.frameCount;
  if (kind == WaitKind::GameTime) s->until = t.time + amount;
  if (kind == WaitKind::RealTime) s->until = t.unscaledTime + amount;
  if (kind == WaitKind::Until) s->predicate = std::move(predicate);
}

TaskScheduler::~TaskScheduler() {
  for (auto& s : tasks_)
    if (s->root) s->root.destroy();
}

void TaskScheduler::start(Component& owner, Task task) {
  Task::Handle h = task.release();
  if (!h) return;
  auto state = std::make_unique<TaskState>();
  state->world = &world_;
  state->owner = &owner;
  state->ownerRaw = &owner;
  state->root = h;
  state->leaf = h;
  h.promise().state = state.get();
  // Refers to the heap state, so it stays valid when the task starts others and the vector grows.
  TaskState& s = *state;
  tasks_.push_back(std::move(state));
  ++owner.taskCount_;
  run(s);
  if (s.done || s.cancelled) sweep();
}

bool TaskScheduler::ready(const TaskState& s) const {
  const Time& t = world_.time;
  switch (s.wait) {
    case WaitKind::Start: return true;
    case WaitKind::Frame: return t.frameCount > s.frame;
    case WaitKind::GameTime: return t.time + kTimeEpsilon >= s.until;
    case WaitKind::RealTime: return t.unscaledTime + kTimeEpsilon >= s.until;
    case WaitKind::Until: return s.predicate && s.predicate();
  }
  return false;
}

void TaskScheduler::run(TaskState& s) {
  s.running = true;
  s.leaf.resume();
  s.running = false;
  if (s.done && s.root.promise().error) {
    const auto what = [&] {
      Component* c = s.owner.get();
      return std::string("task of ") + (c ? c->type().name + " on '" + c->object().path() + "'" : "a component");
    };
    guardedCall(Module::Core, what, [&] { std::rethrow_exception(s.root.promise().error); });
  }
  if (s.done || s.cancelled) dirty_ = true;
}

void TaskScheduler::resume() {
  inPass_ = true;
  // Tasks started during the pass have already run their first part, so they wait for the next
  // one.
  const size_t n = tasks_.size();
  for (size_t i = 0; i < n; ++i) {
    TaskState& s = *tasks_[i];
    if (s.done || s.cancelled || !s.owner) continue;
    if (ready(s)) run(s);
  }
  inPass_ = false;
  sweep();
}

void TaskScheduler::cancel(Component& owner) {
  if (owner.taskCount_ == 0) return;
  for (auto& s : tasks_)
    if (s->ownerRaw == &owner && !s->done) {
      s->cancelled = true;
      dirty_ = true;
    }
  sweep();
}

void TaskScheduler::sweep() {
  // Never while a pass walks the list by index.
  if (!dirty_ || inPass_) return;
  bool anyRunning = false;
  for (auto& s : tasks_) anyRunning |= s->running;
  // A task that cancels itself is destroyed once it has suspended.
  auto finished = [](const std::unique_ptr<TaskState>& s) { return (s->done || s->cancelled) && !s->running; };
  // Destroying a frame runs its locals' destructors, which may call back into the scheduler, so
  // the list is made consistent first.
  std::vector<std::unique_ptr<TaskState>> dead;
  for (auto& s : tasks_)
    if (finished(s)) dead.push_back(std::move(s));
  std::erase_if(tasks_, [](const std::unique_ptr<TaskState>& s) { return !s; });
  // A running task may be cancelled already, so a later sweep must look again.
  dirty_ = anyRunning;
  for (auto& s : dead) {
    if (Component* c = s->owner.get()) --c->taskCount_;
    s->root.destroy();
  }
}

}  // namespace hv
