/*
 * Loads and saves RGBA images through stb, whose implementation is compiled here.
 */
#include "engine/render/png_file.h"

// Static keeps stb's symbols out of the library's.
#define STBI_ONLY_PNG
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace hv {

Result<RgbaImage> readPng(const std::string& path) {
  int w = 0, h = 0, channels = 0;
  // The final 4 makes stb convert to RGBA whatever the file holds; channels only receives the
  // file's own count.
  unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!pixels) return Failure{stbi_failure_reason()};
  RgbaImage out;
  out.width = w;
  out.height = h;
  // Widening to size_t first keeps the product from overflowing int.
  out.pixels.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
  stbi_image_free(pixels);
  return out;
}

bool writePng(const std::string& path, const RgbaImage& image) {
  // stb sees only a pointer, so a short vector would be read past its end. A 2 x 3 image needs 24
  // bytes.
  if (image.width < 1 || image.height < 1 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4)
    return false;
  return stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4) != 0;
}

}  // namespace hv
