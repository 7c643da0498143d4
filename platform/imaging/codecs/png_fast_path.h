// The common PNG files (8-bit grey, grey with alpha, RGB, RGBA and palette
// images, not interlaced) decoded without libpng's row machinery: the image
// data held to zlib's rules by a walk over its blocks (deflate_walk.h),
// inflated by libdeflate in one call, unfiltered with SSE2 and
// converted straight to the frame's layout. libpng has read and checked
// everything before the image data and keeps every other file; whatever the
// fast path does not find clean it leaves to libpng, which then gives its
// own verdict.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::imaging::codec_detail {

struct png_fast_image {
  const std::uint8_t* data = nullptr;  // the whole file
  std::size_t size = 0;
  std::size_t idat = 0;  // offset of the first IDAT chunk (its length field)
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bit_depth = 0;
  int color_type = 0;  // as in the header
  bool interlaced = false;
  bool to_bgra = false;  // 32bppBGRA wanted, else the decoder's native layout
  // As libpng holds them: palette entries (red, green, blue bytes), palette
  // alpha, and the colour key of grey and RGB images.
  const std::uint8_t* palette_rgb = nullptr;
  int palette_count = 0;
  const std::uint8_t* palette_alpha = nullptr;
  int alpha_count = 0;
  bool keyed = false;
  std::uint16_t key_gray = 0, key_red = 0, key_green = 0, key_blue = 0;
};

// Bytes the fast path needs in the frame's buffer (at least `frame_bytes`);
// 0 when it does not take this kind of file.
std::size_t png_fast_room(const png_fast_image& image, std::size_t frame_bytes);

// Decodes into `pixels` (`room` bytes as above, rows `stride` apart, the
// first height * stride bytes the frame). False, with the buffer's contents
// undefined, when the image data is not a clean stream of exactly the
// image's size.
bool png_fast_decode(const png_fast_image& image, std::uint8_t* pixels, std::size_t room, std::size_t stride);

}  // namespace platform::imaging::codec_detail
