#pragma once
// The system clipboard, through SDL's video subsystem. If nothing has started
// that subsystem yet (no window), the first use starts it and keeps it for the
// process, since on X11 the copied text lives only as long as its owner. Main
// thread only.
#include <optional>
#include <string>

namespace hv {

// False, with the reason in `error`, when no video subsystem can be started.
bool setClipboardText(const std::string& text, std::string& error);
// nullopt when there is no clipboard to read.
std::optional<std::string> clipboardText();

}  // namespace hv
