#pragma once
// PNG files in and out, as RGBA pixels with the top row first. The one place
// that holds the image library's code.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/result.h"

namespace hv {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4, top row first
};

// A failure when the file is missing or not a PNG.
Result<RgbaImage> readPng(const std::string& path);
// False when the file cannot be written or the sizes do not match the pixels.
bool writePng(const std::string& path, const RgbaImage& image);

}  // namespace hv
