/*
 * Turns a Material into a JSON object and back, handing each value to the codec of its field's
 * type.
 */
#include "engine/render/material.h"

#include <utility>

#include "engine/core/reflect.h"

namespace hv {

void Codec<Material>::read(Material& m, const nlohmann::json& j, RefContext& c) {
  if (!j.is_object()) throw FieldError("expected a material object");
  // Starts from the defaults, so a key left out resets that field instead of keeping what m held.
  Material out;
  for (auto& [key, value] : j.items()) {
    try {
      if (key == "name")
        Codec<std::string>::read(out.name, value, c);
      else if (key == "color")
        Codec<glm::vec4>::read(out.color, value, c);
      else if (key == "texture")
        Codec<std::string>::read(out.texture, value, c);
      else if (key == "textureOffset")
        Codec<glm::vec2>::read(out.textureOffset, value, c);
      else if (key == "textureScale")
        Codec<glm::vec2>::read(out.textureScale, value, c);
      else
        throw FieldError("unknown key");
    } catch (const FieldError& e) {
      // Puts the key before the message, so an error says which entry it came from.
      throw FieldError(key + ": " + e.what());
    }
  }
  // Assigned only once every key has been read, so m is unchanged when read throws.
  m = std::move(out);
}

nlohmann::json Codec<Material>::write(const Material& m, RefContext& c) {
  return {{"name", m.name},
          {"color", Codec<glm::vec4>::write(m.color, c)},
          {"texture", m.texture},
          {"textureOffset", Codec<glm::vec2>::write(m.textureOffset, c)},
          {"textureScale", Codec<glm::vec2>::write(m.textureScale, c)}};
}

}  // namespace hv
