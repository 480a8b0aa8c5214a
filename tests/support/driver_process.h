#pragma once
// The real game executable under its automation driver, for end-to-end tests:
// one JSON command in, one JSON answer out, over pipes.
//
// Nothing here races the child: the constructor returns once the game has
// answered its first command (it has loaded its first scene), a start that fails
// for a passing reason (the binary being relinked, no process slot free) is tried
// again, and every wait has a generous deadline instead of hanging or guessing.
#include <string>
#include <vector>
#include <sys/types.h>

#include <nlohmann/json.hpp>

namespace testing_support {

class DriverProcess {
public:
  // Starts `harvona --drive - --data-dir dataDir`, then `extraArgs`, and waits
  // until it answers.
  explicit DriverProcess(const std::string& dataDir, const std::vector<std::string>& extraArgs = {});
  ~DriverProcess();
  DriverProcess(const DriverProcess&) = delete;
  DriverProcess& operator=(const DriverProcess&) = delete;

  // Sends one command and returns its answer; {"ok":false,"error":"..."} naming
  // the cause if the process did not start, died, fell silent or answered
  // something that is not JSON.
  nlohmann::json send(const nlohmann::json& command);
  // The same for a line as it is, bytes that are not JSON included.
  nlohmann::json sendLine(const std::string& line);
  // Sends quit and waits; the exit code.
  int quit();

private:
  bool spawn(const std::string& dataDir, const std::vector<std::string>& extraArgs);
  bool readLine(std::string& line);
  // Why the child is gone, once it is.
  std::string exitReason();

  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string buffer_;
  std::string failure_;  // why the game is not running
  bool silent_ = false;  // the last read waited out its deadline
};

// A fresh, empty folder under the system's temporary folder.
std::string makeTempDir();

}  // namespace testing_support
