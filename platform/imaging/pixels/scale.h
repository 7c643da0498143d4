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

// One result of scale_hq_cubic_many.
struct scale_target {
  std::uint32_t width = 0, height = 0;
  std::uint8_t* dst = nullptr;
  std::size_t dst_stride = 0;
};

// Scales `src` to every target, each to the same bytes as scale_hq_cubic
// gives it alone; shrunk targets share one pass over the source, which
// converts each source row once for all of them. Checks every target before
// writing any.
HRESULT scale_hq_cubic_many(const pixel_view& src, const scale_target* targets, std::size_t count);

namespace detail {

// The scaler's vector code paths. Normally each kernel takes the widest the
// processor runs; tests select each path in turn, so that every one is
// checked on one machine.
enum class scale_path {
  automatic,  // the widest available
  baseline,   // SSE2 on x86-64, plain C++ elsewhere
  avx,        // AVX rows and AVX2 loading
};

bool scale_path_available(scale_path path);

// Later scales use `path`; false, changing nothing, when it is unavailable.
bool select_scale_path(scale_path path);

}  // namespace detail

}  // namespace platform::imaging
