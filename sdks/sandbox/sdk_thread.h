#pragma once
// A network's own worker thread, as a real SDK has: work is scheduled with a
// delay and runs on this thread once the sandbox clock has passed it, in order
// of due time (then of scheduling). The clock is real time until the host
// drives it from the main loop's unscaled time, so a run stepped frame by frame
// sees the same latencies as one in real time.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace hv::sdks {

class SdkThread {
public:
  SdkThread();
  // Drops what has not run yet. May run on the thread itself (the last work
  // holding the network lets go of it): the thread then ends on its own.
  ~SdkThread();
  SdkThread(const SdkThread&) = delete;
  SdkThread& operator=(const SdkThread&) = delete;

  void schedule(double delaySeconds, std::function<void()> fn);
  // Seconds on this thread's clock.
  double now() const;
  // From now on the clock reads `seconds` (never going back) until the next call.
  void driveClock(double seconds);
  void useRealClock();
  size_t pending() const;
  // Waits, at most `limit` seconds, until nothing due on the clock is left to run,
  // so a driven frame sees the answers its time has reached. False on the limit.
  bool settle(double limit);
  bool onThisThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
  struct Job {
    double due;
    uint64_t seq;
    std::function<void()> fn;
    bool operator>(const Job& o) const { return due != o.due ? due > o.due : seq > o.seq; }
  };
  // Shared with the thread, which may outlive this object.
  struct Inner {
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::priority_queue<Job, std::vector<Job>, std::greater<>> jobs;
    uint64_t seq = 0;
    bool driven = false;
    double drivenNow = 0.0;
    double realOffset = 0.0;  // keeps the clock monotonic across a switch
    bool running = false;
    bool stop = false;
    double now() const;  // mutex held
  };
  static void run(Inner& in);

  std::shared_ptr<Inner> inner_;
  std::thread thread_;
};

}  // namespace hv::sdks
