/*
 * Puts text on the system clipboard and reads it back through SDL, each call first making sure the
 * video subsystem is up.
 */
#include "engine/services/clipboard.h"

#include <SDL.h>

namespace hv {

namespace {
bool videoReady(std::string& error) {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  error = SDL_GetError();
  if (error.empty()) error = "no video subsystem";
  return false;
}
}  // namespace

bool setClipboardText(const std::string& text, std::string& error) {
  if (!videoReady(error)) return false;
  if (SDL_SetClipboardText(text.c_str()) != 0) {
    error = SDL_GetError();
    return false;
  }
  return true;
}

std::optional<std::string> clipboardText() {
  std::string error;
  if (!videoReady(error)) return std::nullopt;
  char* text = SDL_GetClipboardText();
  if (!text) return std::nullopt;
  // SDL hands over a buffer the caller must free, so the text is copied out first.
  std::string out(text);
  SDL_free(text);
  return out;
}

}  // namespace hv
