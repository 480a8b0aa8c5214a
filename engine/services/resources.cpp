/*
 * Turns a resource name into a file below the root, and reads whole files. A name passes two
 * checks: isSafeName judges its text, then within judges where the file really lies once symbolic
 * links are followed. loadText chains resolve and readFile and turns any failure of either into
 * nullopt.
 */
#include "engine/services/resources.h"

#include <fstream>
#include <sstream>

namespace hv {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path, std::string& out, std::size_t maxBytes) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return fs::exists(path, ec) ? "not a regular file" : "cannot read the file";
  if (fs::file_size(path, ec) > maxBytes) return "larger than " + std::to_string(maxBytes >> 20) + " MB";
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read the file";
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return "cannot read the file";
  out = ss.str();
  return {};
}

bool Resources::isSafeName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  for (char c : name)
    if (c == '\\' || c == '\0' || static_cast<unsigned char>(c) < 0x20) return false;
  // Walks the segments between slashes: "a//b" yields an empty one and is refused, as is "a/../b".
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view seg = name.substr(start, end - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    start = end + 1;
  }
  return true;
}

static bool within(const fs::path& root, const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::canonical(root, ec);
  if (ec) return false;
  fs::path c = fs::canonical(p, ec);
  if (ec) return false;
  // Compared part by part, not as text, so /data/res2 does not count as inside /data/res. The
  // whole root must match before the first difference.
  auto [rootEnd, _] = std::mismatch(r.begin(), r.end(), c.begin(), c.end());
  return rootEnd == r.end();
}

std::optional<fs::path> Resources::resolve(std::string_view name) const {
  if (!isSafeName(name) || root_.empty()) return std::nullopt;
  static const char* kExtensions[] = {"", ".json", ".txt", ".png", ".wav", ".ogg"};
  // The first match wins: a file named exactly as given hides one with an extension.
  for (const char* ext : kExtensions) {
    fs::path p = root_ / (std::string(name) + ext);
    std::error_code ec;
    if (fs::is_regular_file(p, ec) && within(root_, p)) return p;
  }
  return std::nullopt;
}

std::optional<std::string> Resources::loadText(std::string_view name) const {
  auto p = resolve(name);
  if (!p) return std::nullopt;
  std::string text;
  if (!readFile(*p, text).empty()) return std::nullopt;
  return text;
}

}  // namespace hv
