#pragma once
// Byte scans over JSON text that only care where strings and brackets are: the
// nesting check and the streamed reader's skips pass most bytes by one table look-up.
#include <array>
#include <cstddef>
#include <cstdint>

namespace hv {

namespace json_scan_detail {
// Outside strings: '"', brackets and braces. Inside: '"' and '\\'.
inline constexpr std::array<bool, 256> kStructural = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : {'"', '[', ']', '{', '}'}) t[c] = true;
  return t;
}();
inline constexpr std::array<bool, 256> kInString = [] {
  std::array<bool, 256> t{};
  t['"'] = t['\\'] = true;
  return t;
}();
}  // namespace json_scan_detail

// The first offset from `i` at '"', '[', ']', '{' or '}', or `n`.
inline size_t skipPlain(const unsigned char* s, size_t i, size_t n) {
  while (i < n && !json_scan_detail::kStructural[s[i]]) ++i;
  return i;
}

inline constexpr size_t kUnclosed = static_cast<size_t>(-1);

// From just inside a string, the offset past its closing quote (an escape skips
// the byte after it), or kUnclosed when the text ends first.
inline size_t pastString(const unsigned char* s, size_t i, size_t n) {
  while (true) {
    while (i < n && !json_scan_detail::kInString[s[i]]) ++i;
    if (i >= n) return kUnclosed;
    if (s[i] == '"') return i + 1;
    i += 2;
  }
}

}  // namespace hv
