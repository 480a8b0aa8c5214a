/*
 * Runs HTTP GETs on worker threads and brings each result back to the main loop. WebRequests::get
 * starts a thread that calls the transport, curlGet unless replaced, and posts the result to the
 * world's dispatcher, where finish stores it and runs the callbacks. The main loop and the worker
 * share only the two atomic flags: cancel asks the transfer to stop, finished says the thread can
 * be joined. The request's other fields are written on the main loop, so they need no lock.
 */
#include "engine/services/web_request.h"

#include <curl/curl.h>

#include <cmath>
#include <mutex>

#include "engine/core/guarded.h"
#include "engine/core/log.h"

namespace hv {

namespace {

constexpr float kDefaultTimeout = 30.0f;
constexpr size_t kMaxBody = 8u << 20;  // a page bigger than this is not what we asked for

// The state of one transfer, on curlGet's stack; libcurl passes its address to both callbacks, so
// it must outlive curl_easy_perform.
struct Transfer {
  std::string body;
  bool tooLarge = false;
  const std::atomic<bool>* cancel = nullptr;
};

size_t onData(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Tested before appending, so the body never grows past the limit, even with compressed pages,
  // whose data arrives here already unpacked.
  if (t->body.size() + n > kMaxBody) {
    t->tooLarge = true;
    return 0;  // stops the transfer
  }
  t->body.append(data, n);
  return n;
}

// libcurl calls this even while no data arrives, so a stalled transfer can be cancelled too; a
// non-zero return makes it give up.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->cancel->load() ? 1 : 0;
}

}  // namespace

WebResult curlGet(const std::string& url, float timeoutSeconds, const std::atomic<bool>& cancel) {
  static std::once_flag once;
  // Several workers may get here at once, and the global setup must be done once, before the first
  // handle.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  WebResult r;
  CURL* h = curl_easy_init();
  if (!h) {
    r.error = "cannot start a transfer";
    return r;
  }
  Transfer t;
  t.cancel = &cancel;
  char errorText[CURL_ERROR_SIZE] = {};
  const long ms = static_cast<long>(timeoutSeconds * 1000.0f);
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // worker thread: no SIGALRM for timeouts
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 8L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, ms);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, ms);
  curl_easy_setopt(h, CURLOPT_USERAGENT, "Harvona");
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onData);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
  const CURLcode code = curl_easy_perform(h);
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.status);
  curl_easy_cleanup(h);
  // The order matters: a cancelled or oversized transfer also ends with a libcurl error code, and
  // the later branches would report that in place of the real reason.
  if (cancel.load() || code == CURLE_ABORTED_BY_CALLBACK) {
    r.error = "aborted";
  } else if (t.tooLarge) {
    r.error = "the response is larger than " + std::to_string(kMaxBody >> 20) + " MiB";
  } else if (code != CURLE_OK) {
    r.error = errorText[0] ? errorText : curl_easy_strerror(code);
  } else if (r.status >= 400) {
    // The status stays readable, but the body of an error page is dropped.
    r.error = "HTTP " + std::to_string(r.status);
  } else {
    r.ok = true;
    r.body = std::move(t.body);
  }
  return r;
}

// ---------------------------------------------------------------- WebRequest

std::shared_ptr<WebRequest> WebRequest::get(World& world, std::string_view url, float timeoutSeconds) {
  return WebRequests::of(world).get(url, timeoutSeconds);
}

void WebRequest::onCompleted(std::function<void(const WebRequest&)> fn) {
  if (done_)
    fn(*this);
  else
    completed_.push_back(std::move(fn));
}

void WebRequest::finish(WebResult result) {
  result_ = std::move(result);
  // Set before the callbacks run, so a handler that calls onCompleted again is served at once and
  // not added to a list nobody will run.
  done_ = true;
  auto callbacks = std::move(completed_);
  completed_.clear();
  for (auto& fn : callbacks) fn(*this);
}

// ---------------------------------------------------------------- WebRequests

WebRequests::WebRequests(World& world) : world_(world), transport_(curlGet) {}

WebRequests::~WebRequests() {
  // All flags are raised before the first join, so the transfers stop side by side and their
  // delays do not add up.
  for (auto& w : workers_) w.cancel->store(true);
  for (auto& w : workers_)
    if (w.thread.joinable()) w.thread.join();
}

WebRequests& WebRequests::of(World& world) {
  if (auto* s = world.system<WebRequests>()) return *s;
  return static_cast<WebRequests&>(world.addSystem(std::make_unique<WebRequests>(world)));
}

size_t WebRequests::running() const {
  size_t n = 0;
  for (auto& w : workers_)
    if (!w.finished->load()) ++n;
  return n;
}

void WebRequests::reap() {
  std::erase_if(workers_, [](Worker& w) {
    if (!w.finished->load()) return false;
    // The flag is the thread's last step, so this join hardly waits. It cannot be left out:
    // destroying a joinable thread ends the program.
    w.thread.join();
    return true;
  });
}

std::shared_ptr<WebRequest> WebRequests::get(std::string_view url, float timeoutSeconds) {
  reap();
  auto op = std::make_shared<WebRequest>();
  op->url_ = std::string(url);
  world_.services.record("webRequest", op->url_);
  Dispatcher& dispatcher = world_.dispatcher;
  if (!isWebUrl(url)) {
    logWarning(Module::Services, "refused to request '" + op->url_ + "': only http and https addresses are requested");
    WebResult refused;
    refused.error = "only http and https addresses are requested";
    // Finished like any other: on the main loop, next frame.
    dispatcher.post([op, refused] { op->finish(refused); });
    return op;
  }
  const float timeout = std::isfinite(timeoutSeconds) && timeoutSeconds > 0 ? timeoutSeconds : kDefaultTimeout;
  Worker w;
  w.finished = std::make_shared<std::atomic<bool>>(false);
  w.cancel = op->cancel_;
  // The thread gets its own copy of the transport, so setTransport affects later requests only.
  // Holding `op` keeps the request alive even if the caller drops it.
  w.thread = std::thread([&dispatcher, transport = transport_, op, url = op->url_, timeout,
                          cancel = op->cancel_, finished = w.finished] {
    WebResult r;
    // A throw must not leave the thread: that would end the program.
    if (auto failure = failureOf([&] { r = transport(url, timeout, *cancel); })) {
      r = WebResult{};
      r.error = failure->empty() ? "the request failed" : *failure;
    }
    // Covers a transport that succeeded just as abort was called; an error it reported itself is
    // kept.
    if (cancel->load() && r.error.empty()) {
      r = WebResult{};
      r.error = "aborted";
    }
    // The world joins this thread before its dispatcher goes, so posting is safe.
    dispatcher.post([op, r = std::move(r)]() mutable { op->finish(std::move(r)); });
    // Set after posting, so once running() no longer counts this request its result is already
    // with the dispatcher.
    finished->store(true);
  });
  workers_.push_back(std::move(w));
  return op;
}

}  // namespace hv
