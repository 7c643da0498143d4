// What every decoder harness checks: a decoder either refuses the input with
// a failure code or gives whole frames whose indices name palette entries.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "imaging/codecs/codec.h"
#include "imaging/pixels/pixel_formats.h"

namespace fuzz {

using namespace platform::imaging;

// Inputs and work per input stay small, so a run covers many inputs.
constexpr std::size_t max_input = 1 << 20;
constexpr std::uint32_t max_frames = 32;

inline void require(bool ok) {
  if (!ok) std::abort();  // reported by libFuzzer as a crash, with the input
}

inline void check_frame(const pixel_buffer& f) {
  const pixel_format_info* info = find_pixel_format(f.format);
  require(info != nullptr);
  require(f.width > 0 && f.height > 0);
  require(f.stride >= (std::uint64_t{f.width} * info->bits_per_pixel + 7) / 8);
  require(f.pixels.size() >= f.stride * f.height);
  int bits = 0;
  if (f.format == GUID_WICPixelFormat1bppIndexed) bits = 1;
  if (f.format == GUID_WICPixelFormat2bppIndexed) bits = 2;
  if (f.format == GUID_WICPixelFormat4bppIndexed) bits = 4;
  if (f.format == GUID_WICPixelFormat8bppIndexed) bits = 8;
  if (!bits) return;
  for (std::uint32_t y = 0; y < f.height; ++y)
    for (std::uint32_t x = 0; x < f.width; ++x) {
      const std::uint32_t bit = x * bits;
      const std::uint32_t v = (f.pixels[y * f.stride + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
      require(v < f.palette.size());
    }
}

// Opens with `reg` and decodes up to max_frames frames; calls `each` on
// every frame that decodes.
template <class Each>
void decode_with(const decoder_registration& reg, const std::uint8_t* data, std::size_t size, Each each) {
  auto bytes = std::make_shared<const byte_vector>(data, data + size);
  std::unique_ptr<image_decoder> dec;
  const HRESULT opened = reg.open(bytes, dec);
  if (FAILED(opened)) return;
  require(dec != nullptr);
  const std::uint32_t count = dec->frame_count();
  for (std::uint32_t i = 0; i < count && i < max_frames; ++i) {
    pixel_buffer frame;
    if (SUCCEEDED(dec->decode_frame(i, frame))) {
      check_frame(frame);
      each(frame);
    }
  }
}

}  // namespace fuzz
