/*
 * Makes arbitrary bytes fit to print in an error message. shownText walks the text one UTF-8
 * sequence at a time, with utf8SequenceLength deciding what is valid, and escapes the rest;
 * errorLine escapes the whole line the same way first and only then shortens it.
 */
#include "engine/core/error_text.h"

#include <algorithm>
#include <cstdio>

namespace hv {

size_t utf8SequenceLength(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  if (b < 0x80) return 1;
  size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  // C0 and C1 could only start overlong forms, and 80 to BF are continuation bytes, so none of
  // them may lead. The bytes C3 A9 give 2; C0 80 gives 0.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) lo = 0xA0;  // overlong
    if (b == 0xED) hi = 0x9F;  // surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) lo = 0x90;  // overlong
    if (b == 0xF4) hi = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  // Must stay ahead of the reads below, which would otherwise run past the end on a cut-off
  // sequence.
  if (i + n > text.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return n;
}

std::string shownText(std::string_view text, size_t maxBytes) {
  std::string out;
  out.reserve(std::min(text.size(), maxBytes) + 4);
  for (size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    std::string piece;
    size_t n = utf8SequenceLength(text, i);
    if (n == 1 && (b < 0x20 || b == 0x7F)) {
      if (b == '\n') {
        piece = "\\n";
      } else if (b == '\t') {
        piece = "\\t";
      } else if (b == '\r') {
        piece = "\\r";
      } else {
        // A control character is valid UTF-8, so its length is reset to 0 to send it to the hex
        // branch.
        n = 0;
      }
    } else if (n > 0) {
      piece.assign(text.substr(i, n));
    }
    if (n == 0) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      piece = hex;
      // Steps over one byte only, so what follows a broken lead byte is judged afresh.
      n = 1;
    }
    // A piece goes in whole or not at all, so no escape or character is split. The dots come on
    // top of `maxBytes`.
    if (out.size() + piece.size() > maxBytes) {
      out += "...";
      return out;
    }
    out += piece;
    i += n;
  }
  return out;
}

std::string errorLine(std::string_view line) {
  const std::string s = shownText(line, std::string::npos);
  if (s.size() <= kErrorLineLimit) return s;
  const auto continuation = [&](size_t i) { return (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80; };
  // The 5 is the length of " ... ": each half gets 497 bytes, 999 in all. The loops below move
  // both cuts off continuation bytes and only ever shorten the halves.
  const size_t half = (kErrorLineLimit - 5) / 2;
  size_t headEnd = half;
  while (headEnd > 0 && continuation(headEnd)) --headEnd;
  size_t tailStart = s.size() - half;
  while (tailStart < s.size() && continuation(tailStart)) ++tailStart;
  return s.substr(0, headEnd) + " ... " + s.substr(tailStart);
}

}  // namespace hv
