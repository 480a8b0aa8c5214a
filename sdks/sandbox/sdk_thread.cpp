/*
 * Runs scheduled work on a separate thread against a clock that is either real or set from
 * outside. schedule queues a job and wakes the thread; run calls the earliest due job without the
 * mutex, and settle waits until no due work is left. The shared data is owned by both the object
 * and the thread, so the thread can outlive the object. Changes to the queue or clock must signal
 * wake, because a driven thread waits without a timeout.
 */
#include "sdks/sandbox/sdk_thread.h"

#include <chrono>

namespace hv::sdks {

namespace {

double realSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

double SdkThread::Inner::now() const { return driven ? drivenNow : realSeconds() + realOffset; }

SdkThread::SdkThread() : inner_(std::make_shared<Inner>()) {
  inner_->realOffset = -realSeconds();
  thread_ = std::thread([inner = inner_] { run(*inner); });
}

SdkThread::~SdkThread() {
  {
    std::lock_guard lock(inner_->mutex);
    inner_->stop = true;
  }
  inner_->wake.notify_all();
  // A thread cannot join itself; detached, it leaves run once the current job returns.
  if (onThisThread())
    thread_.detach();
  else
    thread_.join();
}

double SdkThread::now() const {
  std::lock_guard lock(inner_->mutex);
  return inner_->now();
}

void SdkThread::schedule(double delaySeconds, std::function<void()> fn) {
  {
    std::lock_guard lock(inner_->mutex);
    inner_->jobs.push(Job{inner_->now() + (delaySeconds > 0.0 ? delaySeconds : 0.0), inner_->seq++, std::move(fn)});
  }
  inner_->wake.notify_all();
}

void SdkThread::driveClock(double seconds) {
  {
    std::lock_guard lock(inner_->mutex);
    const double current = inner_->now();
    inner_->driven = true;
    inner_->drivenNow = seconds > current ? seconds : current;
  }
  inner_->wake.notify_all();
}

void SdkThread::useRealClock() {
  {
    std::lock_guard lock(inner_->mutex);
    // If the driven clock reads 12 and real time 500, the offset becomes -488 and the clock goes
    // on from 12.
    if (inner_->driven) inner_->realOffset = inner_->drivenNow - realSeconds();
    inner_->driven = false;
  }
  inner_->wake.notify_all();
}

size_t SdkThread::pending() const {
  std::lock_guard lock(inner_->mutex);
  return inner_->jobs.size();
}

bool SdkThread::settle(double limit) {
  Inner& in = *inner_;
  std::unique_lock lock(in.mutex);
  // A job leaves the queue before it runs, so an empty queue alone does not mean the work is done.
  return in.idle.wait_for(lock, std::chrono::duration<double>(limit), [&in] {
    return in.stop || (!in.running && (in.jobs.empty() || in.jobs.top().due > in.now()));
  });
}

void SdkThread::run(Inner& in) {
  std::unique_lock lock(in.mutex);
  while (!in.stop) {
    if (in.jobs.empty()) {
      in.wake.wait(lock);
      continue;
    }
    const double due = in.jobs.top().due;
    const double now = in.now();
    if (due > now) {
      if (in.driven)
        in.wake.wait(lock);
      else
        in.wake.wait_for(lock, std::chrono::duration<double>(due - now));
      continue;
    }
    // top() is const; moving only fn leaves the due time and sequence that pop needs for ordering.
    auto fn = std::move(const_cast<Job&>(in.jobs.top()).fn);
    in.jobs.pop();
    in.running = true;
    lock.unlock();
    fn();
    fn = nullptr;  // what the work held goes on this thread, before the main loop hears it is done
    lock.lock();
    in.running = false;
    in.idle.notify_all();
  }
  in.idle.notify_all();
}

}  // namespace hv::sdks
