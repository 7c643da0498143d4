// The one check of a PNG written from a 32bppBGRA image, shared by the PNG
// encoder's tests and the split fuzzer: libpng's own simplified reader, which
// runs no code of ours, takes the file back as 8-bit BGRA, and it must be the
// image, pixel for pixel. Needs no test framework.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace png_read_back {

// What differs between the PNG and the width x height image of BGRA rows
// `stride` bytes apart; empty when nothing.
inline std::string differs(const std::uint8_t* png, std::size_t size, const std::uint8_t* bgra, std::uint32_t width,
                           std::uint32_t height, std::size_t stride) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png, size)) return std::string("libpng refuses it: ") + image.message;
  if (image.width != width || image.height != height) {
    png_image_free(&image);
    return "libpng reads " + std::to_string(image.width) + "x" + std::to_string(image.height) + " for " +
           std::to_string(width) + "x" + std::to_string(height);
  }
  image.format = PNG_FORMAT_BGRA;
  std::vector<std::uint8_t> back(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, back.data(), 0, nullptr))
    return std::string("libpng fails reading it: ") + image.message;
  const std::size_t row = std::size_t{width} * 4;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* got = back.data() + row * y;
    const std::uint8_t* want = bgra + stride * y;
    if (std::memcmp(got, want, row) == 0) continue;
    std::size_t x = 0;
    while (std::memcmp(got + 4 * x, want + 4 * x, 4) == 0) ++x;
    return "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
  }
  return {};
}

}  // namespace png_read_back
