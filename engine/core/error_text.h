#pragma once
// Text from a file or a command line (names, keys, paths) as an error line may
// show it: printable, valid UTF-8, on one line and short. Control characters and
// bytes that are not UTF-8 become \n, \t, \r or \xNN; what goes beyond `maxBytes`
// is cut at a character and marked with "...".
#include <cstddef>
#include <string>
#include <string_view>

namespace hv {

constexpr size_t kShownTextLimit = 80;
constexpr size_t kErrorLineLimit = 1000;

std::string shownText(std::string_view text, size_t maxBytes = kShownTextLimit);

// A whole error line: the same escaping; beyond kErrorLineLimit its middle is cut,
// so the file it starts with and the fault it ends with both stay.
std::string errorLine(std::string_view line);

// The length of the valid UTF-8 sequence at text[i], 0 when it is not one.
size_t utf8SequenceLength(std::string_view text, size_t i);

}  // namespace hv
