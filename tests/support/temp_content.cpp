/*
 * Writes scene and template files into a temporary folder and keeps its build list in step with
 * the names added.
 */
#include "support/temp_content.h"

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace testing_support {

namespace fs = std::filesystem;

namespace {
// Creates missing parent folders and replaces an existing file.
void writeFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + p.string());
}
}  // namespace

// Written at once, so build.json exists even before a scene is added.
TempContent::TempContent() : dir_("hv-content") { writeBuildList(); }

void TempContent::addScene(const std::string& name, const std::string& json) {
  writeFile(dir_.path() / "scenes" / (name + ".json"), json);
  listOnly(name);
}

void TempContent::addTemplate(const std::string& name, const std::string& json) {
  writeFile(dir_.path() / "templates" / (name + ".json"), json);
}

void TempContent::listOnly(const std::string& name) {
  scenes_.push_back(name);
  writeBuildList();
}

// Rewrites the whole list from `scenes_`; a name added twice appears twice.
void TempContent::writeBuildList() const {
  writeFile(dir_.path() / "build.json", nlohmann::json{{"scenes", scenes_}}.dump());
}

}  // namespace testing_support
