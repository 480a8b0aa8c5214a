#pragma once
// The command line as a player types it, read by the app's own parser.
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"

namespace testing_support {

inline std::optional<harvona::AppOptions> parseAppArgs(std::vector<std::string> args, std::string& error) {
  args.insert(args.begin(), "harvona");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return harvona::parseArgs(static_cast<int>(argv.size()), argv.data(), error);
}

}  // namespace testing_support
