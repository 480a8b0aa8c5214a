#include "sdks/sandbox/sdk_thread.h"

#include <chrono>

namespace hv::sdks {

namespace {

double realSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

SdkThread::SdkThread() : realOffset_(-realSeconds()), thread_([this] { run(); }) {}

SdkThread::~SdkThread() { stop(); }

void SdkThread::stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  decltype(jobs_) dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(jobs_);
  }
}

double SdkThread::nowLocked() const { return driven_ ? drivenNow_ : realSeconds() + realOffset_; }

double SdkThread::now() const {
  std::lock_guard lock(mutex_);
  return nowLocked();
}

void SdkThread::schedule(double delaySeconds, std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push(Job{nowLocked() + (delaySeconds > 0.0 ? delaySeconds : 0.0), seq_++, std::move(fn)});
  }
  wake_.notify_all();
}

void SdkThread::driveClock(double seconds) {
  {
    std::lock_guard lock(mutex_);
    const double current = nowLocked();
    driven_ = true;
    drivenNow_ = seconds > current ? seconds : current;
  }
  wake_.notify_all();
}

void SdkThread::useRealClock() {
  {
    std::lock_guard lock(mutex_);
    if (driven_) realOffset_ = drivenNow_ - realSeconds();
    driven_ = false;
  }
  wake_.notify_all();
}

size_t SdkThread::pending() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

bool SdkThread::settle(double limit) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, std::chrono::duration<double>(limit), [this] {
    return stop_ || (!running_ && (jobs_.empty() || jobs_.top().due > nowLocked()));
  });
}

void SdkThread::run() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (jobs_.empty()) {
      wake_.wait(lock);
      continue;
    }
    const double due = jobs_.top().due;
    const double now = nowLocked();
    if (due > now) {
      if (driven_)
        wake_.wait(lock);
      else
        wake_.wait_for(lock, std::chrono::duration<double>(due - now));
      continue;
    }
    auto fn = std::move(const_cast<Job&>(jobs_.top()).fn);
    jobs_.pop();
    running_ = true;
    lock.unlock();
    fn();
    fn = nullptr;  // what the work held goes on this thread, before the main loop hears it is done
    lock.lock();
    running_ = false;
    idle_.notify_all();
  }
  idle_.notify_all();
}

}  // namespace hv::sdks
