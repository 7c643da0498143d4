// The one check of what a decoder gives, shared by the decoder tests, the
// hostile-file and regression tests and the fuzzers: the open and every frame
// either fail with a code from the documented list or give whole frames
// whose indexes name palette entries. Needs no test framework.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "imaging/codecs/codec.h"
#include "imaging/pixels/pixel_formats.h"

namespace decoder_check {

using platform::imaging::byte_vector;
using platform::imaging::decoder_registration;
using platform::imaging::image_decoder;
using platform::imaging::pixel_buffer;

struct named_decoder {
  const char* name;
  const decoder_registration* decoder;
};

// Every decoder of the layer.
inline const named_decoder all_decoders[] = {
    {"png", &platform::imaging::png_decoder},   {"bmp", &platform::imaging::bmp_decoder},
    {"ico", &platform::imaging::ico_decoder},   {"jpeg", &platform::imaging::jpeg_decoder},
    {"gif", &platform::imaging::gif_decoder},   {"tiff", &platform::imaging::tiff_decoder},
};

// Codes an open may refuse bytes with.
inline bool is_open_failure(HRESULT hr) {
  return hr == WINCODEC_ERR_BADHEADER || hr == WINCODEC_ERR_IMAGESIZEOUTOFRANGE || hr == E_OUTOFMEMORY ||
         hr == platform::E_SHARED_IMAGE_DATA || hr == platform::E_FILE_PIXELS;
}

// Codes decoding a frame may fail with.
inline bool is_frame_failure(HRESULT hr) {
  return hr == WINCODEC_ERR_BADHEADER || hr == WINCODEC_ERR_BADIMAGE || hr == WINCODEC_ERR_IMAGESIZEOUTOFRANGE ||
         hr == WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT || hr == E_OUTOFMEMORY || hr == platform::E_JPEG_SCANS;
}

// What is wrong with a decoded frame; empty when it is whole.
inline std::string frame_fault(const pixel_buffer& f) {
  const platform::imaging::pixel_format_info* info = platform::imaging::find_pixel_format(f.format);
  if (!info) return "unknown pixel format";
  if (f.width == 0 || f.height == 0) return "empty frame";
  const std::uint64_t row = (std::uint64_t{f.width} * info->bits_per_pixel + 7) / 8;
  if (f.stride < row) return "stride shorter than a row";
  if (f.pixels.size() != std::uint64_t{f.stride} * f.height) return "pixel bytes are not stride x height";
  if (!info->indexed()) return "";
  if (f.palette.empty()) return "indexed frame without a palette";
  const std::uint32_t bits = info->bits_per_pixel;
  for (std::uint32_t y = 0; y < f.height; ++y) {
    const std::uint8_t* line = f.pixels.data() + std::size_t{y} * f.stride;
    for (std::uint32_t x = 0; x < f.width; ++x) {
      const std::uint32_t bit = x * bits;
      const std::uint32_t index = (line[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
      if (index >= f.palette.size()) {
        return "index past the palette at " + std::to_string(x) + "," + std::to_string(y);
      }
    }
  }
  return "";
}

inline std::string hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// Opens `bytes` with `reg` and decodes up to `max_frames` frames, calling
// `each(frame)` on every one that decodes. Returns the first fault: a code
// outside the lists above or a frame that is not whole; empty when none.
template <class Each>
std::string check_decode(const decoder_registration& reg, std::shared_ptr<const byte_vector> bytes,
                         std::uint32_t max_frames, Each each) {
  std::unique_ptr<image_decoder> dec;
  const HRESULT opened = reg.open(std::move(bytes), dec);
  if (FAILED(opened)) return is_open_failure(opened) ? "" : "open gave " + hex(opened);
  if (!dec) return "open succeeded without a decoder";
  if (!(dec->container_format() == *reg.container)) return "another container than its registration";
  const std::uint32_t count = dec->frame_count();
  for (std::uint32_t i = 0; i < count && i < max_frames; ++i) {
    pixel_buffer frame;
    const HRESULT hr = dec->decode_frame(i, frame);
    const std::string at = "frame " + std::to_string(i) + ": ";
    if (FAILED(hr)) {
      if (!is_frame_failure(hr)) return at + "gave " + hex(hr);
      continue;
    }
    const std::string fault = frame_fault(frame);
    if (!fault.empty()) return at + fault;
    each(frame);
  }
  return "";
}

inline std::string check_decode(const decoder_registration& reg, const byte_vector& bytes,
                                std::uint32_t max_frames = UINT32_MAX) {
  return check_decode(reg, std::make_shared<const byte_vector>(bytes), max_frames, [](const pixel_buffer&) {});
}

// The decoder that would take `bytes` (the first whose sniff accepts them),
// as the factory picks; null when none does.
inline const decoder_registration* sniffed_decoder(const byte_vector& bytes) {
  for (const auto& reg : platform::imaging::decoder_registry()) {
    if (reg.sniff(bytes.data(), bytes.size())) return &reg;
  }
  return nullptr;
}

}  // namespace decoder_check
