/*
 * Turns strings into textures on first request and hands the same texture back until it ages out.
 * get normalises the request into a key, looks it up, and on a miss has render draw it with a face
 * from font, which keeps its own small cache of open faces. Entries and faces are stamped with
 * frame_, and endFrame uses the stamps to drop stale strings before it advances the counter.
 * bytes_ follows the pixel sizes of the entries, so get and erase must count them alike.
 */
#include "engine/render/text_cache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/core/log.h"

namespace hv {

namespace {

// get clamps to this before the lookup, so requests for 1500 and 1024 pixels share one entry.
constexpr int kMaxPixelSize = 1024;
// Beyond these the oldest strings go even if they were drawn recently.
constexpr size_t kMaxEntries = 1024;
// 64 MiB at four bytes a pixel: sixteen textures of 1024x1024.
constexpr size_t kMaxBytes = 64u << 20;
// Sizes change with the window; a handful of faces covers every screen.
constexpr size_t kMaxFonts = 32;

}  // namespace

FontFiles FontFiles::dejaVu() {
  return {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
}

// Covers every field that equality compares. Alignment and weight share one number without
// clashing: centred bold gives 3, right-aligned regular gives 4.
size_t TextCache::KeyHash::operator()(const Key& k) const {
  size_t h = std::hash<std::string>()(k.text);
  auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(static_cast<size_t>(k.pixelSize));
  mix(static_cast<size_t>(k.wrapWidth));
  mix(static_cast<size_t>(k.align) * 2 + (k.bold ? 1 : 0));
  return h;
}

// keepFrames is at least 1, because with 0 endFrame would drop even the strings asked for in the
// frame just drawn. If SDL_ttf fails to start, fontMissing_ makes get return null at once.
TextCache::TextCache(FontFiles fonts, int keepFrames) : files_(std::move(fonts)), keepFrames_(std::max(keepFrames, 1)) {
  if (TTF_Init() != 0) {
    logError(Module::Render, std::string("text cannot be drawn, SDL_ttf did not start: ") + TTF_GetError());
    fontMissing_ = true;
    return;
  }
  ttf_ = true;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
  if (maxTextureSize_ <= 0) maxTextureSize_ = 2048;
}

// Faces must be closed before TTF_Quit, and the textures need the GL context still current.
TextCache::~TextCache() {
  for (auto& [key, e] : entries_)
    if (e.texture.id) glDeleteTextures(1, &e.texture.id);
  for (auto& [key, f] : fonts_)
    if (f.font) TTF_CloseFont(f.font);
  if (ttf_) TTF_Quit();
}

// Finds or opens a face. One failed bold file switches bold to regular at all sizes; a failed
// regular file sets fontMissing_, which nothing clears, so neither is retried or logged again.
TTF_Font* TextCache::font(int pixelSize, bool bold) {
  if (fontMissing_) return nullptr;
  if (bold && boldMissing_) bold = false;
  auto found = fonts_.find({pixelSize, bold});
  if (found != fonts_.end()) {
    found->second.lastUsed = frame_;
    return found->second.font;
  }
  const std::string& path = bold ? files_.bold : files_.regular;
  TTF_Font* f = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), pixelSize);
  if (!f) {
    if (bold) {
      logWarning(Module::Render, "no bold font at '" + path + "', using the regular face");
      boldMissing_ = true;
      return font(pixelSize, false);
    }
    logError(Module::Render, "no font at '" + path + "' (" + TTF_GetError() + "): text is not drawn");
    fontMissing_ = true;
    return nullptr;
  }
  // Makes room before the new face goes in, so that face cannot be the one dropped. Textures
  // already rendered hold pixels and do not need their face.
  if (fonts_.size() >= kMaxFonts) {
    auto oldest = std::min_element(fonts_.begin(), fonts_.end(),
                                   [](const auto& a, const auto& b) { return a.second.lastUsed < b.second.lastUsed; });
    TTF_CloseFont(oldest->second.font);
    fonts_.erase(oldest);
  }
  fonts_[{pixelSize, bold}] = Font{f, frame_};
  return f;
}

TextCache::Texture TextCache::render(const Key& key) {
  TTF_Font* f = font(key.pixelSize, key.bold);
  if (!f) return {};
  ++renders_;
  TTF_SetFontWrappedAlign(f, static_cast<int>(key.align));
  const SDL_Color white{255, 255, 255, 255};
  SDL_Surface* drawn = TTF_RenderUTF8_Blended_Wrapped(f, key.text.c_str(), white, static_cast<Uint32>(key.wrapWidth));
  if (!drawn) return {};  // nothing visible, e.g. only spaces
  // SDL_ttf draws ARGB8888; GL_RGBA wants the bytes in R, G, B, A order.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(drawn);
  if (!rgba) return {};
  Texture t;
  // The texture returned keeps id 0 and size 0, so get remembers the failure at no cost in bytes.
  if (rgba->w > maxTextureSize_ || rgba->h > maxTextureSize_) {
    if (!tooBigWarned_)
      logWarning(Module::Render, "a text of " + std::to_string(rgba->w) + "x" + std::to_string(rgba->h) +
                                     " pixels is too big for a texture and is not drawn");
    tooBigWarned_ = true;
    SDL_FreeSurface(rgba);
    return t;
  }
  glGenTextures(1, &t.id);
  glBindTexture(GL_TEXTURE_2D, t.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // SDL may pad its rows. The row length is in pixels, hence pitch / 4; it is set back to 0 below
  // because it would skew later uploads elsewhere.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // There are no mipmaps, and GL's default minifying filter would need them for the texture to be
  // complete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  t.size = {rgba->w, rgba->h};
  SDL_FreeSurface(rgba);
  return t;
}

// The pointer survives later misses, since an unordered_map does not move its elements when it
// grows; endFrame is what can end it.
const TextCache::Texture* TextCache::get(const std::string& text, int pixelSize, bool bold, int wrapWidth,
                                         LineAlign align) {
  if (text.empty() || pixelSize < 1 || fontMissing_) return nullptr;
  Key key{text, std::min(pixelSize, kMaxPixelSize), bold, std::max(wrapWidth, 0), align};
  auto found = entries_.find(key);
  if (found == entries_.end()) {
    Texture t = render(key);
    bytes_ += static_cast<size_t>(t.size.x) * static_cast<size_t>(t.size.y) * 4;
    found = entries_.emplace(std::move(key), Entry{t, frame_}).first;
  }
  found->second.lastUsed = frame_;
  return found->second.texture.id ? &found->second.texture : nullptr;
}

// The bytes are taken off before the entry goes, because t refers into it.
void TextCache::erase(std::unordered_map<Key, Entry, KeyHash>::iterator it) {
  const Texture& t = it->second.texture;
  if (t.id) glDeleteTextures(1, &t.id);
  bytes_ -= static_cast<size_t>(t.size.x) * static_cast<size_t>(t.size.y) * 4;
  entries_.erase(it);
}

void TextCache::evictOldest() {
  auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                 [](const auto& a, const auto& b) { return a.second.lastUsed < b.second.lastUsed; });
  if (oldest != entries_.end()) erase(oldest);
}

void TextCache::endFrame() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    // Erasing invalidates just the erased iterator, so the next one is taken first.
    auto next = std::next(it);
    // With keepFrames 120, a string last asked for in frame 10 goes at the end of frame 130.
    if (it->second.lastUsed + static_cast<uint64_t>(keepFrames_) <= frame_) erase(it);
    it = next;
  }
  while (!entries_.empty() && (entries_.size() > kMaxEntries || bytes_ > kMaxBytes)) evictOldest();
  ++frame_;
}

}  // namespace hv
