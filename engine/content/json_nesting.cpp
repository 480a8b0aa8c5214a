/*
 * Walks the text once, stepping over strings and tracking open brackets until the limit is passed.
 */
#include "engine/content/json_nesting.h"

#include "engine/content/json_scan.h"

namespace hv {

size_t nestingBeyond(std::string_view text, int maxDepth) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  int depth = 0;
  size_t i = 0;
  while (i < n) {
    i = skipPlain(s, i, n);
    if (i == n) break;
    const char ch = static_cast<char>(s[i]);
    if (ch == '"') {
      i = pastString(s, i + 1, n);
      if (i == kUnclosed) break;
      continue;
    }
    if (ch == '[' || ch == '{') {
      // With maxDepth 2, "[[[" returns offset 2.
      if (++depth > maxDepth) return i;
    } else if (depth > 0) {
      // Stray closers in malformed text never take depth below zero.
      --depth;
    }
    ++i;
  }
  return std::string_view::npos;
}

}  // namespace hv
