// What the layer knows of each pixel format.
#pragma once

#include <cstdint>

#include "platform/imaging.h"

namespace platform::imaging {

struct pixel_format_info {
  const GUID* guid;
  std::uint32_t bits_per_pixel;
  std::uint32_t channel_count;
  const char* name;  // e.g. "32bppBGRA"
};

// Null for a format the layer does not know.
const pixel_format_info* find_pixel_format(const GUID& format);

}  // namespace platform::imaging
