#pragma once
// Textures by resource name (PNG files under content/resources), loaded on
// first use and kept until the cache goes. Needs the GL context current.
#include <epoxy/gl.h>

#include <string>
#include <unordered_map>

#include <glm/glm.hpp>

#include "engine/services/resources.h"

namespace hv {

class TextureCache {
public:
  struct Texture {
    GLuint id = 0;
    glm::ivec2 size{0};
  };

  TextureCache() = default;
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The texture, repeating and mipmapped; id 0 when the name is empty, unsafe,
  // missing or not an image (warned once per name, then remembered as missing).
  const Texture& get(const Resources& resources, const std::string& name);
  void clear();

  // Sharper textures seen at a slant (ground, roads), up to what the driver
  // offers; 1 for none. For the textures loaded from then on.
  void setAnisotropy(float samples) { anisotropy_ = samples; }

private:
  std::unordered_map<std::string, Texture> textures_;
  float anisotropy_ = 1.0f;
};

}  // namespace hv
