#pragma once
// Resources by name, below one root folder (content/resources). A name is a
// relative path of plain segments; it can never reach outside the root, neither
// by "..", an absolute path, nor a symbolic link.
#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace hv {

// The one way the engine reads a whole file: `path` into `out`. Returns what kept
// it from being read ("not a regular file", "cannot read the file", "larger than
// N MB"), empty on success; `out` is untouched on failure. Only regular files: a
// FIFO would block the reader for good.
std::string readFile(const std::filesystem::path& path, std::string& out,
                     std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

class Resources {
public:
  Resources() = default;
  explicit Resources(std::filesystem::path root) : root_(std::move(root)) {}

  const std::filesystem::path& root() const { return root_; }
  void setRoot(std::filesystem::path root) { root_ = std::move(root); }

  // The file for `name`, tried as given and then with the known extensions
  // (.json, .txt, .png, .wav, .ogg); nullopt when absent or not allowed.
  std::optional<std::filesystem::path> resolve(std::string_view name) const;
  std::optional<std::string> loadText(std::string_view name) const;

  static bool isSafeName(std::string_view name);

private:
  std::filesystem::path root_;
};

}  // namespace hv
