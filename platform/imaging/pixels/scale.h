// The scaler's arithmetic: a separable high-quality cubic filter on
// premultiplied alpha.
#pragma once

#include "imaging/pixels/pixel_buffer.h"

namespace platform::imaging {

// The format the scaler produces for a source format (32bpp formats are kept;
// others are scaled as 32bppBGRA, after conversion).
GUID scaled_format(const GUID& source_format);

// Scale `src` (in scaled_format(src.format)) to width x height into `dst`.
HRESULT scale_hq_cubic(const pixel_view& src, std::uint32_t width, std::uint32_t height,
                       std::uint8_t* dst, std::size_t dst_stride);

}  // namespace platform::imaging
