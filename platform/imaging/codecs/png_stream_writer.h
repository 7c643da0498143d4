// PNG files with 8-bit or packed samples, not interlaced, written without
// libpng: every row filtered with one filter type, the whole image
// compressed by libdeflate in one call. The PNG encoder's path for its
// usual files; libpng writes the rest.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/codecs/codec.h"

namespace platform::imaging::codec_detail {

struct png_stream_image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bit_depth = 8;  // 1, 2, 4 or 8
  int color_type = 0;  // as in the header
  const std::uint8_t* pixels = nullptr;
  std::size_t stride = 0;
  bool bgr = false;  // memory holds blue first: swapped to the file's red first
  int filter = 0;    // 0 None, 1 Sub, 2 Up, 3 Average, 4 Paeth
  const std::uint8_t* palette_rgb = nullptr;  // red, green, blue per entry
  std::size_t palette_count = 0;
  const std::uint8_t* palette_alpha = nullptr;  // tRNS entries, may be fewer
  std::size_t alpha_count = 0;
};

// Filtered image data up to which the whole image is compressed in one
// call; libpng streams bigger images row by row, holding less at once.
constexpr std::uint64_t png_stream_max_bytes = std::uint64_t{64} << 20;

// S_OK, or E_OUTOFMEMORY.
HRESULT write_png_stream(const png_stream_image& image, byte_vector& out);

}  // namespace platform::imaging::codec_detail
