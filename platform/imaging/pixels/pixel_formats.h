// What the layer knows of each pixel format: one table that the converter,
// the scaler, the bitmap sources, the codecs and the tests all read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/imaging.h"

namespace platform::imaging {

// How a pixel's bits are laid out.
enum class pixel_layout {
  indexed,   // 1/2/4/8-bit palette indexes, MSB first
  gray,      // 1/2/4/8/16-bit grey, MSB first below 8 bits
  bgr555,    // little-endian 16-bit words
  bgr565,
  bgra5551,
  bytes,     // 8-bit samples, channel positions below
  words,     // 16-bit little-endian samples, channel positions below
  fixed,     // B, G, R, A as signed s2.13, linear light
  cmyk8,
  cmyk16,
};

enum class alpha_kind { none, straight, premultiplied };

struct pixel_format_info {
  const GUID* guid;
  const char* name;  // e.g. "32bppBGRA"
  std::uint32_t bits_per_pixel;
  std::uint32_t channel_count;
  pixel_layout layout;
  std::uint32_t samples;  // samples per pixel (bytes and words)
  int r, g, b, a;         // sample positions (bytes and words); a < 0 = no alpha sample
  alpha_kind alpha;
  bool scalable;  // the scaler works on it directly

  bool indexed() const { return layout == pixel_layout::indexed; }
};

// Every format the layer knows, for code that walks them all.
struct pixel_format_list {
  const pixel_format_info* first;
  std::size_t count;
  const pixel_format_info* begin() const { return first; }
  const pixel_format_info* end() const { return first + count; }
};
pixel_format_list all_pixel_formats();

// Null for a format the layer does not know.
const pixel_format_info* find_pixel_format(const GUID& format);

// True for 1/2/4/8bppIndexed.
bool is_indexed_format(const GUID& format);

}  // namespace platform::imaging
