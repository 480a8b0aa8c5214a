#pragma once
// How deep JSON text nests, found before it is parsed: nlohmann-json parses deep
// text fine, but copying or walking the result recurses once per level, so text
// nested without bound could overflow the stack later.
#include <cstddef>
#include <string_view>

namespace hv {

// The offset of the first '[' or '{' (outside strings) that opens level
// maxDepth + 1; npos when the text stays within maxDepth levels.
size_t nestingBeyond(std::string_view text, int maxDepth);

}  // namespace hv
