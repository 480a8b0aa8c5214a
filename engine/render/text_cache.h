#pragma once
// Strings rendered with SDL2_ttf into textures, one texture per string, size,
// face, wrap width and line alignment. A string not drawn for keepFrames frames
// is dropped, and the cache stays under a count and byte budget, so text that
// changes every few frames does not pile up. Needs the GL context current.
#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include <glm/glm.hpp>

typedef struct _TTF_Font TTF_Font;

namespace hv {

struct FontFiles {
  std::string regular;
  std::string bold;  // empty or unreadable: the regular face stands in

  // DejaVu Sans, as Debian's fonts-dejavu-core installs it.
  static FontFiles dejaVu();
};

class TextCache {
public:
  struct Texture {
    GLuint id = 0;
    glm::ivec2 size{0};  // pixels; row 0 of the texture is the top of the text
  };
  enum class LineAlign { Left = 0, Centre = 1, Right = 2 };

  explicit TextCache(FontFiles fonts = FontFiles::dejaVu(), int keepFrames = 120);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // White text with the coverage in alpha, wrapped at wrapWidth pixels (0: only
  // at "\n"); null for an empty string, a missing font (one error line) or a
  // result too big for a texture. The texture lives at least until endFrame.
  const Texture* get(const std::string& text, int pixelSize, bool bold, int wrapWidth, LineAlign align);
  // Forgets what has not been asked for lately; call once per drawn frame.
  void endFrame();

  size_t count() const { return entries_.size(); }
  size_t bytes() const { return bytes_; }
  // Strings rendered since the cache was made (each miss counts).
  uint64_t renders() const { return renders_; }
  bool fontMissing() const { return fontMissing_; }

private:
  struct Key {
    std::string text;
    int pixelSize;
    bool bold;
    int wrapWidth;
    LineAlign align;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  struct Entry {
    Texture texture;  // id 0: nothing to draw, remembered so it is not retried every frame
    uint64_t lastUsed = 0;
  };
  struct Font {
    TTF_Font* font = nullptr;
    uint64_t lastUsed = 0;
  };

  TTF_Font* font(int pixelSize, bool bold);
  Texture render(const Key& key);
  void erase(std::unordered_map<Key, Entry, KeyHash>::iterator it);
  void evictOldest();

  FontFiles files_;
  int keepFrames_;
  bool ttf_ = false;
  bool fontMissing_ = false;
  bool boldMissing_ = false;
  bool tooBigWarned_ = false;
  GLint maxTextureSize_ = 0;
  uint64_t frame_ = 1;
  uint64_t renders_ = 0;
  size_t bytes_ = 0;
  std::unordered_map<Key, Entry, KeyHash> entries_;
  std::map<std::pair<int, bool>, Font> fonts_;
};

}  // namespace hv
