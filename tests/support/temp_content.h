#pragma once
// A content folder of its own under /tmp: build.json listing the scenes in the
// order they were added, scenes/<Name>.json and templates/<Name>.json. Removed
// with the object.
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace testing_support {

class TempContent {
public:
  TempContent();
  TempContent(const TempContent&) = delete;
  TempContent& operator=(const TempContent&) = delete;

  // Adds the scene to the build list too.
  void addScene(const std::string& name, const std::string& json);
  void addTemplate(const std::string& name, const std::string& json);
  // Scene names that build.json lists but have no file (for failing loads).
  void listOnly(const std::string& name);

  std::string dir() const { return dir_.path().string(); }

private:
  void writeBuildList() const;

  TempDir dir_;
  std::vector<std::string> scenes_;
};

}  // namespace testing_support
