// Web requests against servers of the test's own on 127.0.0.1: an answer, an
// error status, a closed port, a server that never answers, and a world that
// goes away mid-request. Nothing here reaches the internet.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/services/web_request.h"
#include "support/test_world.h"

namespace {

using testing_support::TestWorld;

// Listens on an ephemeral loopback port; answers each connection with `reply`
// once the request head has arrived, or holds it silently when `reply` is empty.
class LocalServer {
public:
  // Port 0 lets the system pick a free port, and getsockname then reads back which one it was, for
  // url() to use.
  explicit LocalServer(std::string reply) : reply_(std::move(reply)) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 4) != 0) ADD_FAILURE() << "no socket";
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last: serve() uses the socket, the mutex and the reply, so all of them must be ready
    // first.
    thread_ = std::thread([this] { serve(); });
  }
  ~LocalServer() {
    stop_ = true;
    // The join comes before the close because serve() still polls the socket. Its waits last 20
    // ms, so it soon sees the flag.
    thread_.join();
    close(fd_);
  }
  std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::string lastRequest() const {
    std::lock_guard lock(mutex_);
    return request_;
  }

private:
  void serve() {
    // Silent connections stay open until the server stops. Closing one would end the client's wait
    // early, and the timeout and abort tests need it to last.
    std::vector<int> held;
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      std::string got;
      char buf[1024];
      // The head may arrive in pieces, so reading goes on until the blank line that ends it, a
      // closed connection or the stop flag.
      while (got.find("\r\n\r\n") == std::string::npos && !stop_) {
        pollfd q{c, POLLIN, 0};
        if (poll(&q, 1, 20) <= 0) continue;
        ssize_t n = recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
      }
      {
        std::lock_guard lock(mutex_);
        // Stored before the reply goes out, so a client that has its answer can already find its
        // request in lastRequest().
        request_ = got;
      }
      if (reply_.empty()) {
        held.push_back(c);
        continue;
      }
      // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE would
      // end the whole test program.
      send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
      close(c);
    }
    for (int c : held) close(c);
  }

  std::string reply_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::string request_;
};

// A port nobody listens on: bound, read, closed.
int closedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

class WebRequestTest : public ::testing::Test {
protected:
  // A TestWorld refuses the network by default, so the real transport is put in for these tests.
  WebRequestTest() { hv::WebRequests::of(w.world()).setTransport(hv::curlGet); }
  // Steps frames until the request is done; a bound, not a speed goal.
  void finish(const std::shared_ptr<hv::WebRequest>& op) {
    // A fatal failure leaves just this helper, and the calling test carries on with its own
    // checks.
    ASSERT_TRUE(w.stepUntil([&] { return op->isDone(); })) << op->url();
  }
  TestWorld w;
};

TEST_F(WebRequestTest, AnAnswerArrivesOnTheMainLoop) {
  LocalServer server("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
  int calls = 0;
  auto op = hv::WebRequest::get(w.world(), server.url("/check"), 5.0f);
  op->onCompleted([&](const hv::WebRequest& r) {
    ++calls;
    EXPECT_TRUE(r.succeeded());
  });
  // The worker may be long done: the result still waits for a frame.
  auto& requests = hv::WebRequests::of(w.world());
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  // This loop steps no frames, so running() falls through the worker alone. That separates the end
  // of the transfer from its delivery.
  while (requests.running() > 0 && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(requests.running(), 0u);
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(calls, 0);
  finish(op);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(op->succeeded());
  EXPECT_EQ(op->statusCode(), 200);
  EXPECT_EQ(op->error(), "");
  EXPECT_EQ(op->text(), "hello");
  // rfind from position 0 equal to 0 means "starts with", so the headers after the request line
  // may be anything.
  EXPECT_EQ(server.lastRequest().rfind("GET /check HTTP/1.1\r\n", 0), 0u) << server.lastRequest();
  ASSERT_FALSE(w->services.requests().empty());
  EXPECT_EQ(w->services.requests().back().kind, "webRequest");
  EXPECT_EQ(w->services.requests().back().detail, server.url("/check"));
  // A late subscriber hears at once.
  op->onCompleted([&](const hv::WebRequest&) { ++calls; });
  EXPECT_EQ(calls, 2);
}

TEST_F(WebRequestTest, AnErrorStatusIsAFailure) {
  LocalServer server("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  auto op = hv::WebRequest::get(w.world(), server.url(), 5.0f);
  finish(op);
  EXPECT_FALSE(op->succeeded());
  EXPECT_EQ(op->statusCode(), 404);
  // The transfer itself worked; the status alone makes it a failure, and the error text is built
  // from it.
  EXPECT_EQ(op->error(), "HTTP 404");
}

TEST_F(WebRequestTest, AClosedPortFails) {
  auto op = hv::WebRequest::get(w.world(), "http://127.0.0.1:" + std::to_string(closedPort()) + "/", 5.0f);
  finish(op);
  EXPECT_FALSE(op->succeeded());
  // Status 0 means that no HTTP answer came at all, unlike the 404 case, so the reason is in
  // error().
  EXPECT_EQ(op->statusCode(), 0);
  EXPECT_FALSE(op->error().empty());
}

TEST_F(WebRequestTest, ASilentServerRunsIntoTheTimeout) {
  LocalServer server("");
  auto op = hv::WebRequest::get(w.world(), server.url(), 0.3f);
  finish(op);
  EXPECT_FALSE(op->succeeded());
  // The first letter is left out so that both "Timed out" and "timed out" match.
  EXPECT_NE(op->error().find("imed out"), std::string::npos) << op->error();
}

TEST_F(WebRequestTest, AbortEndsARequestAtOnce) {
  LocalServer server("");
  // The limit is a full minute, so an early finish comes from abort() and not from the timeout.
  auto op = hv::WebRequest::get(w.world(), server.url(), 60.0f);
  op->abort();
  finish(op);
  EXPECT_FALSE(op->succeeded());
  EXPECT_EQ(op->error(), "aborted");
}

TEST_F(WebRequestTest, OnlyWebAddressesAreRequested) {
  int transports = 0;
  // This transport would report success, so a refused address that still reached it would show in
  // both the count and the result.
  hv::WebRequests::of(w.world()).setTransport([&](const std::string&, float, const std::atomic<bool>&) {
    ++transports;
    return hv::WebResult{true, 200, "", ""};
  });
  hv::LogCapture log;
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/", "http://", "javascript:alert(1)"}) {
    SCOPED_TRACE(url);
    auto op = hv::WebRequest::get(w.world(), url, 1.0f);
    EXPECT_FALSE(op->isDone());  // like any other: finished on the next frame
    w.stepFrames(1);
    ASSERT_TRUE(op->isDone());
    EXPECT_FALSE(op->succeeded());
    EXPECT_EQ(op->error(), "only http and https addresses are requested");
  }
  EXPECT_EQ(transports, 0);
  EXPECT_EQ(log.warnings().size(), 4u);
}

TEST_F(WebRequestTest, ARedirectAwayFromTheWebIsRefused) {
  LocalServer server("HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  auto op = hv::WebRequest::get(w.world(), server.url(), 5.0f);
  finish(op);
  EXPECT_FALSE(op->succeeded());
  // The redirect's target is a local file, so an empty text shows that none of its content was
  // delivered.
  EXPECT_EQ(op->text(), "");
}

TEST(WebRequestLifetime, AWorldThatGoesAwayCancelsItsRequests) {
  LocalServer server("");
  std::shared_ptr<hv::WebRequest> op;
  int calls = 0;
  {
    hv::World world;
    // The shared pointer outlives the world, which lets the request be examined after the world is
    // gone.
    op = hv::WebRequest::get(world, server.url(), 60.0f);
    op->onCompleted([&](const hv::WebRequest&) { ++calls; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it connect
  }  // would wait a minute without the cancellation
  // The request is dropped, not completed: it stays unfinished and its callback is never run, even
  // with a failure.
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(calls, 0);
}

TEST(WebRequestLifetime, TestWorldsHaveNoNetwork) {
  TestWorld w;
  auto op = hv::WebRequest::get(w.world(), "https://example.org/", 5.0f);
  ASSERT_TRUE(w.stepUntil([&] { return op->isDone(); }));
  EXPECT_FALSE(op->succeeded());
  EXPECT_EQ(op->error(), "no network in tests");
}

}  // namespace

TEST_F(WebRequestTest, ATransportThatThrowsFailsTheRequestNotTheProgram) {
  struct Cases {
    const char* name;
    std::function<void()> thrower;
    std::string error;
  };
  // A standard exception passes its what() on as the error; anything else carries no message and
  // gets a fixed text.
  const Cases cases[] = {
      {"a standard exception", [] { throw std::runtime_error("socket table full"); }, "socket table full"},
      {"anything else", [] { throw 42; }, "the request failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The transport refers to this round's case, so the request has to finish before the loop
    // moves on. The return after the throw gives the lambda its result type.
    hv::WebRequests::of(w.world()).setTransport([&](const std::string&, float, const std::atomic<bool>&) {
      c.thrower();
      return hv::WebResult{true, 200, "", ""};
    });
    auto op = hv::WebRequest::get(w.world(), "http://127.0.0.1/", 1.0f);
    finish(op);
    EXPECT_FALSE(op->succeeded());
    EXPECT_EQ(op->error(), c.error);
  }
}
