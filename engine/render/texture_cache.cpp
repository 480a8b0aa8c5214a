/*
 * Loads PNG resources into mipmapped GL textures and remembers the outcome by name, failures
 * included. get answers from the map when it can; otherwise it resolves the name, decodes the
 * file, flips its rows and uploads them. Anisotropy is read at load, so a change reaches a cached
 * texture only after clear and a fresh get.
 */
#include "engine/render/texture_cache.h"

#include <algorithm>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/png_file.h"

namespace hv {

TextureCache::~TextureCache() { clear(); }

// Ends the references and GL names that get handed out; names asked for later load again, failed
// ones too.
void TextureCache::clear() {
  for (auto& [name, t] : textures_)
    if (t.id) glDeleteTextures(1, &t.id);
  textures_.clear();
}

const TextureCache::Texture& TextureCache::get(const Resources& resources, const std::string& name) {
  static const Texture kNone{};
  if (name.empty()) return kNone;
  auto found = textures_.find(name);
  if (found != textures_.end()) return found->second;

  // Stored before loading, so each early return below leaves an id 0 entry that stops another try.
  Texture& t = textures_[name];
  auto path = resources.resolve(name);
  if (!path) {
    logWarning(Module::Render, "no texture '" + name + "' in the resources");
    return t;
  }
  Result<RgbaImage> read = readPng(path->string());
  if (!read) {
    logWarning(Module::Render, "texture '" + name + "' is not a readable PNG: " + read.error());
    return t;
  }
  const RgbaImage& image = *read;
  const int w = image.width, h = image.height;
  // GL's rows go bottom-up.
  std::vector<uint8_t> pixels(image.pixels.size());
  const size_t row = static_cast<size_t>(w) * 4;
  // With h = 4, output row 0 takes image row 3 and output row 3 takes image row 0.
  for (int y = 0; y < h; ++y)
    std::copy_n(image.pixels.begin() + static_cast<size_t>(h - 1 - y) * row, row, pixels.begin() + y * row);
  glGenTextures(1, &t.id);
  glBindTexture(GL_TEXTURE_2D, t.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  if (anisotropy_ > 1.0f && (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                             epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic"))) {
    GLfloat most = 1.0f;
    // Asking for 16 where the driver offers 8 sets 8. The limit may be queried only when the
    // extension is there.
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy_, most));
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  t.size = {w, h};
  return t;
}

}  // namespace hv
