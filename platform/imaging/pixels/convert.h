// The format converter's arithmetic.
#pragma once

#include "imaging/pixels/pixel_buffer.h"

namespace platform::imaging {

// True when convert_pixels can produce `to` from `from`.
bool can_convert(const GUID& from, const GUID& to);

// Convert the rectangle `rect` of `src` into rows of format `to` at `dst`.
// E_INVALIDARG for a rectangle outside the image,
// WINCODEC_ERR_INSUFFICIENTBUFFER for a short buffer,
// WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT for a pair can_convert refuses.
HRESULT convert_pixels(const pixel_view& src, const WICRect& rect, const GUID& to, std::uint8_t* dst,
                       std::size_t dst_stride, std::size_t dst_size);

}  // namespace platform::imaging
