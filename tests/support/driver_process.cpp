#include "support/driver_process.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testing_support {

std::string makeTempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "harvona-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return {};
  return tmpl;
}

DriverProcess::DriverProcess(const std::string& dataDir, const std::vector<std::string>& extraArgs) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> args = {HARVONA_BINARY, "--drive", "-", "--data-dir", dataDir};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (posix_spawn(&pid_, HARVONA_BINARY, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  toChild_ = in[1];
  fromChild_ = out[0];
  std::signal(SIGPIPE, SIG_IGN);  // a dead child must fail the test, not kill it
}

DriverProcess::~DriverProcess() {
  if (toChild_ >= 0) close(toChild_);
  if (fromChild_ >= 0) close(fromChild_);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool DriverProcess::readLine(std::string& line) {
  for (;;) {
    auto nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return true;
    }
    char chunk[4096];
    ssize_t n = read(fromChild_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

nlohmann::json DriverProcess::send(const nlohmann::json& command) { return sendLine(command.dump()); }

nlohmann::json DriverProcess::sendLine(const std::string& line) {
  const std::string text = line + "\n";
  if (pid_ <= 0 || write(toChild_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    return {{"ok", false}, {"error", "the game is not running"}};
  std::string answer;
  if (!readLine(answer)) return {{"ok", false}, {"error", "the game ended without answering"}};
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
  if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) {
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return -1;
}

}  // namespace testing_support
