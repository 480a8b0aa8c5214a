#pragma once
// Engine invariants, as opposed to content faults (those are logged and the game
// goes on). A broken one is an error line with the place and the condition; with
// HARVONA_ASSERTS (every build but release) the program then stops, so the fault
// shows where it happens instead of as a crash further on.

namespace hv {

void assertionFailed(const char* file, int line, const char* condition, const char* message);
// True where a broken invariant stops the program.
bool assertionsStop();

}  // namespace hv

#define HV_ASSERT_MSG(cond, msg)                                 \
  do {                                                           \
    if (!(cond)) ::hv::assertionFailed(__FILE__, __LINE__, #cond, msg); \
  } while (false)

#define HV_ASSERT(cond) HV_ASSERT_MSG(cond, nullptr)
