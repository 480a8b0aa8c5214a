#include "engine/render/texture_cache.h"

#include <algorithm>

#include "engine/core/log.h"

// Only this file decodes images; static keeps stb's symbols out of the library's.
#define STBI_ONLY_PNG
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace hv {

TextureCache::~TextureCache() { clear(); }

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

  Texture& t = textures_[name];
  auto path = resources.resolve(name);
  if (!path) {
    logWarning("no texture '" + name + "' in the resources");
    return t;
  }
  int w = 0, h = 0, channels = 0;
  stbi_set_flip_vertically_on_load(1);  // GL's rows go bottom-up
  unsigned char* pixels = stbi_load(path->c_str(), &w, &h, &channels, 4);
  if (!pixels) {
    logWarning("texture '" + name + "' is not a readable PNG: " + stbi_failure_reason());
    return t;
  }
  glGenTextures(1, &t.id);
  glBindTexture(GL_TEXTURE_2D, t.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  stbi_image_free(pixels);
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  if (anisotropy_ > 1.0f && (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                             epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic"))) {
    GLfloat most = 1.0f;
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy_, most));
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  t.size = {w, h};
  return t;
}

}  // namespace hv
