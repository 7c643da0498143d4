// Checks and copies shared by every bitmap source of the layer.
#include <algorithm>
#include <cstring>

#include "imaging/objects.h"
#include "imaging/pixels/convert.h"
#include "imaging/pixels/pixel_formats.h"

// The private interface is ours alone; its value is our own.
const IID IID_IPlatformPixelSource = {0x5A3C1E84, 0x6B2D, 0x4F7A, {0x9E, 0x31, 0xC4, 0xD8, 0xA0, 0xB7, 0xF6, 0x12}};

namespace platform::imaging {

// A depth of 0 counts as unsupported, so no caller sizes rows from 0 bits.
HRESULT format_bits(const GUID& format, UINT& bits) {
  const pixel_format_info* info = find_pixel_format(format);
  if (info == nullptr || info->bits_per_pixel == 0) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  bits = info->bits_per_pixel;
  return S_OK;
}

bool rect_inside(const WICRect& r, UINT width, UINT height) {
  // Negative fields are refused. The sums are taken in 64 bits, so X = 0x7FFFFFFF with Width 1
  // cannot wrap.
  if (r.X < 0 || r.Y < 0 || r.Width < 0 || r.Height < 0) return false;
  return std::uint64_t(r.X) + std::uint64_t(r.Width) <= width &&
         std::uint64_t(r.Y) + std::uint64_t(r.Height) <= height;
}

// Yields the rectangle to copy, which is the whole image when rect is null. An empty rectangle
// answers S_FALSE before any buffer check, so it succeeds even with a null buffer. Size checks
// come before the null check.
HRESULT check_copy(UINT width, UINT height, UINT bits, const WICRect* rect, UINT stride, UINT buffer_size,
                   const BYTE* buffer, WICRect& out) {
  if (rect != nullptr) {
    if (!rect_inside(*rect, width, height)) return E_INVALIDARG;
    out = *rect;
  } else {
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return E_INVALIDARG;
    out = WICRect{0, 0, static_cast<INT>(width), static_cast<INT>(height)};
  }
  if (out.Width == 0 || out.Height == 0) return S_FALSE;
  const std::uint64_t row = row_bytes(std::uint64_t(out.Width), bits);
  if (stride < row) return WINCODEC_ERR_INSUFFICIENTBUFFER;
  // The last row needs only its own bytes, not a full stride: 9-byte rows with stride 12 over 2
  // rows need 12 + 9 = 21 bytes.
  const std::uint64_t needed = std::uint64_t(stride) * std::uint64_t(out.Height - 1) + row;
  if (buffer_size < needed) return WINCODEC_ERR_INSUFFICIENTBUFFER;
  if (buffer == nullptr) return E_INVALIDARG;
  return S_OK;
}

// When r.X falls on a byte boundary, rows are copied whole. Otherwise each output byte joins two
// source bytes: at 1 bit per pixel and X = 3, shift is 3 and d[0] is the low eight bits of s[0] <<
// 3 | s[1] >> 5.
void copy_rect(const pixel_view& src, const WICRect& r, UINT bits, BYTE* dst, std::size_t stride) {
  const std::size_t out_row = static_cast<std::size_t>(row_bytes(std::uint64_t(r.Width), bits));
  const std::size_t src_row = static_cast<std::size_t>(row_bytes(src.width, bits));
  const std::uint64_t first_bit = std::uint64_t(r.X) * bits;
  const std::size_t first_byte = static_cast<std::size_t>(first_bit / 8);
  const unsigned shift = static_cast<unsigned>(first_bit % 8);
  for (INT y = 0; y < r.Height; ++y) {
    const BYTE* s = src.pixels + std::size_t(r.Y + y) * src.stride;
    BYTE* d = dst + std::size_t(y) * stride;
    if (shift == 0) {
      std::memcpy(d, s + first_byte, out_row);
      continue;
    }
    // Sub-byte formats pack pixels from the high bit down.
    for (std::size_t i = 0; i < out_row; ++i) {
      const std::size_t at = first_byte + i;
      const unsigned hi = s[at];
      // Bits past the end of the source row read as 0, so the last byte never reads beyond the
      // row.
      const unsigned lo = at + 1 < src_row ? s[at + 1] : 0u;
      d[i] = static_cast<BYTE>((hi << shift) | (lo >> (8 - shift)));
    }
  }
}

HRESULT palette_colors(IWICPalette* palette, std::vector<WICColor>& colors) {
  colors.clear();
  UINT count = 0;
  HRESULT hr = palette->GetColorCount(&count);
  if (FAILED(hr)) return hr;
  if (count == 0) return S_OK;
  colors.resize(count);
  UINT actual = 0;
  hr = palette->GetColors(count, colors.data(), &actual);
  if (FAILED(hr)) return hr;
  // Keeps only the count GetColors reports, never more than GetColorCount gave.
  colors.resize(actual < count ? actual : count);
  return S_OK;
}

HRESULT source_palette(IWICBitmapSource* source, std::vector<WICColor>& colors) {
  colors.clear();
  ref<IWICPalette> palette;
  HRESULT hr = create_palette(palette.put());
  if (FAILED(hr)) return hr;
  hr = source->CopyPalette(palette.get());
  // A source without a palette yields no colors rather than an error.
  if (hr == WINCODEC_ERR_PALETTEUNAVAILABLE) return S_OK;
  if (FAILED(hr)) return hr;
  return palette_colors(palette.get(), colors);
}

// Rows are aligned by aligned_stride. Any palette left from an earlier use of out is dropped.
HRESULT make_buffer(UINT width, UINT height, const GUID& format, pixel_buffer& out) {
  UINT bits = 0;
  HRESULT hr = format_bits(format, bits);
  if (FAILED(hr)) return hr;
  const std::uint64_t stride = aligned_stride(width, bits);
  // Locks and CopyPixels describe buffers in 32-bit sizes.
  if (stride * height > 0xFFFFFFFFull) return WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
  out.width = width;
  out.height = height;
  out.format = format;
  out.stride = static_cast<std::size_t>(stride);
  allocate_pixels(out.pixels, static_cast<std::size_t>(stride * height));
  out.palette.clear();
  return S_OK;
}

HRESULT pull_pixels(IWICBitmapSource* source, const WICRect& r, pixel_buffer& out) {
  GUID format;
  HRESULT hr = source->GetPixelFormat(&format);
  if (FAILED(hr)) return hr;
  hr = make_buffer(static_cast<UINT>(r.Width), static_cast<UINT>(r.Height), format, out);
  if (FAILED(hr)) return hr;
  // A zero-width or zero-height rectangle allocates nothing, so CopyPixels is skipped.
  if (!out.pixels.empty()) {
    hr = source->CopyPixels(&r, static_cast<UINT>(out.stride), static_cast<UINT>(out.pixels.size()),
                            out.pixels.data());
    if (FAILED(hr)) return hr;
  }
  // Indexed formats also carry the source's palette.
  if (is_indexed_format(format)) return source_palette(source, out.palette);
  return S_OK;
}

// A source that lends its pixels is viewed in place and storage is left untouched. Any other
// source is copied whole into storage, and view then points into storage.
HRESULT view_source(IWICBitmapSource* source, pixel_buffer& storage, pixel_view& view) {
  ref<IPlatformPixelSource> lender;
  if (SUCCEEDED(source->QueryInterface(IID_IPlatformPixelSource, reinterpret_cast<void**>(lender.put()))))
    return lender->read_view(view);
  UINT width = 0, height = 0;
  HRESULT hr = source->GetSize(&width, &height);
  if (FAILED(hr)) return hr;
  if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
  hr = pull_pixels(source, WICRect{0, 0, INT(width), INT(height)}, storage);
  if (FAILED(hr)) return hr;
  view = view_of(storage);
  return S_OK;
}

HRESULT convert_in_strips(IWICBitmapSource* source, const GUID& from, const WICRect& r, const GUID& to,
                          BYTE* dst, std::size_t stride, std::size_t dst_size) {
  // Pulls rectangle r in strips of about 4 MiB of source rows rather than all at once. With a
  // 1000-byte source row, each strip holds 4194304 / 1000 = 4194 rows. A row wider than 4 MiB
  // still gets one row per strip.
  constexpr std::uint64_t strip_bytes = 4u << 20;
  UINT src_bits = 0;
  HRESULT hr = format_bits(from, src_bits);
  if (FAILED(hr)) return hr;
  const std::uint64_t src_row = std::max<std::uint64_t>(1, aligned_stride(UINT(r.Width), src_bits));
  const INT step = INT(std::max<std::uint64_t>(1, std::min<std::uint64_t>(strip_bytes / src_row, UINT(r.Height))));
  pixel_buffer strip;
  for (INT y = 0; y < r.Height; y += step) {
    const INT rows = std::min(step, r.Height - y);
    // strip is refilled on each pass. Its output lands at y * stride in dst, with only the room
    // left after that offset given to convert_pixels.
    hr = pull_pixels(source, WICRect{r.X, r.Y + y, r.Width, rows}, strip);
    if (FAILED(hr)) return hr;
    const std::size_t offset = std::size_t(y) * stride;
    hr = convert_pixels(view_of(strip), WICRect{0, 0, r.Width, rows}, to, dst + offset, stride, dst_size - offset);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace platform::imaging
