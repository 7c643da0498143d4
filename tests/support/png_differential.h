// The PNG decoder's two readers held against each other: the fast path
// (with libpng for what it leaves) must give libpng's verdict and, when both
// accept, the same frame to the byte. Shared by the codec tests and the
// differential fuzzer.
#pragma once

#include <libdeflate.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/codecs/png_glue.h"

namespace png_differential {

using platform::imaging::pixel_buffer;
using platform::imaging::codec_detail::png_route;
using platform::imaging::codec_detail::png_target;

// What differs between libpng alone and the usual route; empty when nothing.
inline std::string routes_differ(const std::uint8_t* data, std::size_t size, png_target target) {
  pixel_buffer reference, usual;
  const HRESULT want = platform::imaging::codec_detail::decode_png(data, size, target, reference,
                                                                   png_route::libpng_only);
  const HRESULT got = platform::imaging::codec_detail::decode_png(data, size, target, usual);
  std::ostringstream why;
  if (got != want) {
    why << std::hex << "verdict 0x" << static_cast<std::uint32_t>(got) << ", libpng 0x"
        << static_cast<std::uint32_t>(want);
    return why.str();
  }
  if (FAILED(want)) return {};
  if (usual.width != reference.width || usual.height != reference.height) return "size";
  if (std::memcmp(&usual.format, &reference.format, sizeof usual.format) != 0) return "format";
  if (usual.stride != reference.stride) return "stride";
  if (usual.pixels != reference.pixels) return "pixels";
  if (usual.palette != reference.palette) return "palette";
  if (usual.dpi_x != reference.dpi_x || usual.dpi_y != reference.dpi_y) return "resolution";
  return {};
}

// The file with every chunk's CRC made right, so that damage inside a
// chunk reaches the checks behind the CRC. Stops at the first chunk the
// file cuts short.
inline std::vector<std::uint8_t> with_crcs_fixed(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> out(data, data + size);
  std::size_t at = 8;
  while (size >= at + 12) {
    const std::uint32_t len = (std::uint32_t(out[at]) << 24) | (std::uint32_t(out[at + 1]) << 16) |
                              (std::uint32_t(out[at + 2]) << 8) | out[at + 3];
    if (len > size - at - 12) break;
    const std::uint32_t crc = libdeflate_crc32(0, &out[at + 4], std::size_t(len) + 4);
    for (int i = 0; i < 4; ++i) out[at + 8 + len + i] = std::uint8_t(crc >> (24 - 8 * i));
    at += std::size_t(len) + 12;
  }
  return out;
}

}  // namespace png_differential
