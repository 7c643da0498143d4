// libpng reading shared by the PNG decoder and the PNG entries of icons.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/pixels/pixel_buffer.h"

namespace platform::imaging::codec_detail {

bool is_png_signature(const std::uint8_t* data, std::size_t size);

enum class png_target {
  header_only,  // validate the header, decode nothing
  native,       // the format the PNG decoder reports
  bgra,         // always 32bppBGRA, 8 bits per sample
};

// Who reads the image data: the fast path for the common files with libpng
// for the rest, or one of them alone (tests and the differential fuzzer
// hold the two against each other).
enum class png_route {
  automatic,
  libpng_only,
  fast_only,  // S_FALSE, nothing decoded, where the fast path leaves the file to libpng
};

// WINCODEC_ERR_BADHEADER when the signature or header is wrong or beyond the
// size limits, WINCODEC_ERR_BADIMAGE for damaged or short image data,
// E_OUTOFMEMORY.
HRESULT decode_png(const std::uint8_t* data, std::size_t size, png_target target,
                   pixel_buffer& out, png_route route = png_route::automatic);

}  // namespace platform::imaging::codec_detail
