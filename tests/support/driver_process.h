#pragma once
// The real game executable under its automation driver, for end-to-end tests:
// one JSON command in, one JSON answer out, over pipes.
#include <string>
#include <vector>
#include <sys/types.h>

#include <nlohmann/json.hpp>

namespace testing_support {

class DriverProcess {
public:
  // Starts `harvona --drive - --data-dir dataDir`, then `extraArgs`.
  explicit DriverProcess(const std::string& dataDir, const std::vector<std::string>& extraArgs = {});
  ~DriverProcess();
  DriverProcess(const DriverProcess&) = delete;
  DriverProcess& operator=(const DriverProcess&) = delete;

  // Sends one command and returns its answer; {"ok":false,"error":"..."} if the
  // process died or answered something that is not JSON.
  nlohmann::json send(const nlohmann::json& command);
  // The same for a line as it is, bytes that are not JSON included.
  nlohmann::json sendLine(const std::string& line);
  // Sends quit and waits; the exit code.
  int quit();

private:
  bool readLine(std::string& line);

  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string buffer_;
};

// A fresh, empty folder under the system's temporary folder.
std::string makeTempDir();

}  // namespace testing_support
