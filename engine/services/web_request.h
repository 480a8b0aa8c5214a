#pragma once
// An HTTP GET on a worker thread (libcurl). The result reaches the main loop
// through the world's dispatcher, at the start of a frame; only then is the
// request done, so game code never sees it change mid-frame.
//
//   auto op = hv::WebRequest::get(world(), connectivityUrl, 10.0f);
//   co_await hv::untilDone(op);
//   bool online = op->succeeded();
//
// Only http and https addresses, redirects too (at most 8). A non-positive or
// non-number timeout means 30 s; the timeout covers the whole request. Requests
// still running when their world goes away are cancelled, and their results
// dropped. Every request is recorded in the services ("webRequest", url).
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/world.h"

namespace hv {

struct WebResult {
  bool ok = false;          // a response came, with a status below 400
  long status = 0;          // 0 without a response
  std::string error;        // empty when ok
  std::string body;
};

class WebRequest {
public:
  static std::shared_ptr<WebRequest> get(World& world, std::string_view url, float timeoutSeconds);

  const std::string& url() const { return url_; }
  // Main thread only, as everything below.
  bool isDone() const { return done_; }
  bool succeeded() const { return done_ && result_.ok; }
  long statusCode() const { return result_.status; }
  const std::string& error() const { return result_.error; }
  const std::string& text() const { return result_.body; }
  // Called on the main loop once done; at once if it already is.
  void onCompleted(std::function<void(const WebRequest&)> fn);
  // Stops the transfer; the request then finishes with the error "aborted".
  void abort() { cancel_->store(true); }

private:
  friend class WebRequests;
  void finish(WebResult result);

  std::string url_;
  bool done_ = false;
  WebResult result_;
  std::vector<std::function<void(const WebRequest&)>> completed_;
  std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
};

// The worker threads of one world. A System, so it dies with the world before
// the dispatcher does.
class WebRequests : public System {
public:
  // Runs on a worker thread; returns when done or when `cancel` turns true.
  using Transport = std::function<WebResult(const std::string& url, float timeoutSeconds,
                                            const std::atomic<bool>& cancel)>;

  explicit WebRequests(World& world);
  ~WebRequests() override;
  // The world's, added on first use.
  static WebRequests& of(World& world);

  std::shared_ptr<WebRequest> get(std::string_view url, float timeoutSeconds);
  // Tests replace the network; curlGet is the default.
  void setTransport(Transport transport) { transport_ = std::move(transport); }
  // Requests whose worker has not finished yet.
  size_t running() const;

  void lateFrame(World&) override { reap(); }

private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
    std::shared_ptr<std::atomic<bool>> cancel;
  };
  void reap();

  World& world_;
  Transport transport_;
  std::vector<Worker> workers_;
};

// The libcurl transport.
WebResult curlGet(const std::string& url, float timeoutSeconds, const std::atomic<bool>& cancel);

}  // namespace hv
