// Plain pixel memory shared by the codecs, the converter and the scaler.
// No COM here: the interface objects in platform/imaging wrap these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/imaging.h"

namespace platform::imaging {

// Pixels of one image in a WIC pixel format, rows top-down.
struct pixel_buffer {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  GUID format = GUID_WICPixelFormatDontCare;
  std::size_t stride = 0;            // bytes from one row to the next
  std::vector<std::uint8_t> pixels;  // height * stride bytes
  std::vector<WICColor> palette;     // indexed formats: 0xAARRGGBB
  double dpi_x = 96.0;
  double dpi_y = 96.0;
};

// A read-only view of pixels owned elsewhere.
struct pixel_view {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  GUID format = GUID_WICPixelFormatDontCare;
  std::size_t stride = 0;
  const std::uint8_t* pixels = nullptr;
  const WICColor* palette = nullptr;
  std::uint32_t palette_size = 0;
};

// Sizes `bytes` to n zero bytes. Large blocks ask the kernel for huge pages
// before their first touch: faulting in 4 KiB pages costs more than the
// pixel work itself on big images.
void allocate_pixels(std::vector<std::uint8_t>& bytes, std::size_t n);

// A copy of b whose bytes are allocated as above.
pixel_buffer copy_of(const pixel_buffer& b);

inline pixel_view view_of(const pixel_buffer& b) {
  return pixel_view{b.width,  b.height,  b.format,
                    b.stride, b.pixels.data(), b.palette.data(),
                    static_cast<std::uint32_t>(b.palette.size())};
}

}  // namespace platform::imaging
