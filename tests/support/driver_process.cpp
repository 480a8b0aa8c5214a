/*
 * Runs the game as a child process with its standard input and output on two pipes, and trades one
 * line for one line with it. The constructor spawns the child and sends a first command; send()
 * serialises into sendLine(), which writes the line and lets readLine() collect the answer through
 * buffer_. pid_ is the shared record of the child: above zero means started and not yet reaped,
 * and exitReason() and quit() set it back to -1 once they have reaped it. Failures come back as
 * JSON answers rather than exceptions.
 */
#include "support/driver_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;

// Far beyond any healthy start or answer, even on a machine that builds beside us.
constexpr auto kDeadline = std::chrono::minutes(2);

// Errors of a start that a moment later may well succeed.
bool passing(int error) {
  // A path that is simply wrong also gives ENOENT, so it is reported only after the whole deadline
  // has been spent on retries.
  return error == EAGAIN || error == ENOMEM || error == ETXTBSY || error == ENOENT || error == ENOEXEC ||
         error == EINTR;
}

}  // namespace

std::string makeTempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "harvona-test-XXXXXX").string();
  // mkdtemp replaces the six X's inside the string's own buffer, so tmpl then holds the real path.
  // An empty result means failure.
  if (!mkdtemp(tmpl.data())) return {};
  return tmpl;
}

DriverProcess::DriverProcess(const std::string& dataDir, const std::vector<std::string>& extraArgs) {
  std::signal(SIGPIPE, SIG_IGN);  // a dead child must fail the test, not kill it
  // failure_ is set and pid_ is still -1 here, so every later send answers with the cause.
  if (!spawn(dataDir, extraArgs)) return;
  // The driver answers only once the first scene is loaded: the game is ready.
  nlohmann::json ready = send({{"cmd", "scene"}});
  if (!ready.value("ok", false)) failure_ = "it did not answer its first command: " + ready.dump();
}

bool DriverProcess::spawn(const std::string& dataDir, const std::vector<std::string>& extraArgs) {
  // Close-on-exec, so a second game started by the same test never holds this one's pipes.
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) {
    failure_ = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  if (pipe2(out, O_CLOEXEC) != 0) {
    failure_ = std::string("pipe: ") + std::strerror(errno);
    close(in[0]);
    close(in[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicates on 0 and 1 do not inherit close-on-exec, so they survive into the game while
  // the original descriptors close.
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<std::string> args = {HARVONA_BINARY, "--drive", "-", "--data-dir", dataDir};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  std::vector<char*> argv;
  // argv points into the strings of args, which must stay unchanged until the spawn is done.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto deadline = Clock::now() + kDeadline;
  int error = 0;
  for (int attempt = 1;; ++attempt) {
    error = posix_spawn(&pid_, HARVONA_BINARY, &actions, nullptr, argv.data(), environ);
    if (error == 0 || !passing(error) || Clock::now() > deadline) break;
    // The pause grows by 20 ms an attempt: 20, 40, 60, then 500 ms from the 25th on.
    std::this_thread::sleep_for(std::chrono::milliseconds(20 * std::min(attempt, 25)));
  }
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends must go: while we held out[1] ourselves, reading would never reach
  // end-of-file after the child died.
  close(in[0]);
  close(out[1]);
  toChild_ = in[1];
  fromChild_ = out[0];
  if (error != 0) {
    pid_ = -1;
    failure_ = std::string("cannot start ") + HARVONA_BINARY + ": " + std::strerror(error);
    return false;
  }
  return true;
}

DriverProcess::~DriverProcess() {
  if (toChild_ >= 0) close(toChild_);
  if (fromChild_ >= 0) close(fromChild_);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::string DriverProcess::exitReason() {
  if (pid_ <= 0) return failure_;
  int status = 0;
  pid_t r = waitpid(pid_, &status, WNOHANG);
  // Zero means the child is still running. pid_ is kept, so the destructor can still kill and reap
  // it.
  if (r != pid_) return "it stopped answering";
  pid_ = -1;
  if (WIFEXITED(status)) failure_ = "it exited with status " + std::to_string(WEXITSTATUS(status));
  else if (WIFSIGNALED(status)) failure_ = std::string("it was killed by ") + strsignal(WTERMSIG(status));
  return failure_;
}

bool DriverProcess::readLine(std::string& line) {
  const auto deadline = Clock::now() + kDeadline;
  for (;;) {
    // Bytes after the newline stay for the next call: "ab\ncd" yields "ab" and leaves "cd".
    auto nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return true;
    }
    // Worked out anew on each pass, so signals and partial lines do not stretch the deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      silent_ = true;
      return false;
    }
    pollfd p{fromChild_, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char chunk[4096];
    ssize_t n = read(fromChild_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // End-of-file leaves silent_ untouched, which is how sendLine() tells a game that ended from
    // one that fell silent.
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

nlohmann::json DriverProcess::send(const nlohmann::json& command) { return sendLine(command.dump()); }

nlohmann::json DriverProcess::sendLine(const std::string& line) {
  const std::string text = line + "\n";
  if (pid_ <= 0) return {{"ok", false}, {"error", "the game is not running: " + failure_}};
  if (write(toChild_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    return {{"ok", false}, {"error", "the game is not running: " + exitReason()}};
  std::string answer;
  if (!readLine(answer)) {
    if (silent_) return {{"ok", false}, {"error", "the game gave no answer within two minutes"}};
    return {{"ok", false}, {"error", "the game ended without answering: " + exitReason()}};
  }
  try {
    return nlohmann::json::parse(answer);
  } catch (const std::exception&) {
    return {{"ok", false}, {"error", "not JSON: " + answer}};
  }
}

int DriverProcess::quit() {
  send({{"cmd", "quit"}});
  close(toChild_);
  toChild_ = -1;
  int status = 0;
  // Gives -1 when a signal ended the game or it had already been reaped.
  if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) {
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return -1;
}

}  // namespace testing_support
