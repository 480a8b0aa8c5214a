#include "engine/core/assert.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/log.h"

namespace hv {

bool assertionsStop() {
#ifdef HARVONA_ASSERTS
  return true;
#else
  return false;
#endif
}

void assertionFailed(const char* file, int line, const char* condition, const char* message) {
  std::string text = std::string(file) + ":" + std::to_string(line) + ": broken invariant: " + condition;
  if (message) text += std::string(" (") + message + ")";
  logError(Module::Core, text);
  if (!assertionsStop()) return;
  // The last words of a dying process must reach stderr even when echo is off.
  if (!Log::instance().echoes()) std::fprintf(stderr, "[error] core: %s\n", text.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace hv
