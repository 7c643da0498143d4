// Frame memory for the decoders: one way to allocate a frame, one way to grow
// it as its data arrives, and one expansion of a decoded frame to 32bppBGRA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/pixels/pixel_buffer.h"

namespace platform::imaging::codec_detail {

// A zeroed frame of `format`, rows packed to whole bytes, no palette.
// WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT for a format the layer does not know,
// the codes of check_frame_size (codec.h), E_OUTOFMEMORY.
HRESULT allocate_frame(pixel_buffer& out, std::uint32_t width, std::uint32_t height, const GUID& format);

// Grows `v` to `bytes`, doubling its reservation but never past `total`, so a
// file claiming a huge frame but holding little data fails on the missing
// data before much is allocated. False when memory ran out; throws nothing,
// so it may run between a library's setjmp and longjmp.
bool grow_to(std::vector<std::uint8_t>& v, std::size_t bytes, std::size_t total) noexcept;

// `in` as 32bppBGRA (palette entries, 5-5-5/5-6-5 and 24-bit pixels expanded
// by the converter), resolution kept. E_OUTOFMEMORY, or the converter's code.
HRESULT expand_to_bgra(const pixel_buffer& in, pixel_buffer& out);

}  // namespace platform::imaging::codec_detail
