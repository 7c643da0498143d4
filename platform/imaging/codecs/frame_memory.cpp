/*
 * Allocates decoder frames, grows row storage as data arrives, and widens a decoded frame to
 * 32bppBGRA, turning allocation exceptions into E_OUTOFMEMORY or false.
 */
#include "imaging/codecs/frame_memory.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "imaging/codecs/codec.h"
#include "imaging/pixels/convert.h"
#include "imaging/pixels/pixel_formats.h"

namespace platform::imaging::codec_detail {

HRESULT allocate_frame(pixel_buffer& out, std::uint32_t width, std::uint32_t height, const GUID& format) {
  const pixel_format_info* info = find_pixel_format(format);
  if (!info) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  if (const HRESULT hr = check_frame_size(width, height, info->bits_per_pixel); FAILED(hr)) return hr;
  // Rows are packed to whole bytes with no 4-byte padding: width 5 at 4 bits per pixel gives (20 +
  // 7) / 8 = 3 bytes.
  const std::uint64_t stride = (std::uint64_t{width} * info->bits_per_pixel + 7) / 8;
  try {
    allocate_pixels(out.pixels, static_cast<std::size_t>(stride * height));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::length_error&) {
    return E_OUTOFMEMORY;
  }
  out.width = width;
  out.height = height;
  out.format = format;
  out.stride = static_cast<std::size_t>(stride);
  // Drops any palette left in `out` from an earlier use.
  out.palette.clear();
  return S_OK;
}

bool grow_to(std::vector<std::uint8_t>& v, std::size_t bytes, std::size_t total) noexcept {
  try {
    // Doubling keeps row-by-row growth cheap; e.g. capacity 100, need 120, total 150 reserves
    // min(150, max(120, 200)) = 150.
    if (bytes > v.capacity()) v.reserve(std::min(total, std::max(bytes, v.capacity() * 2)));
    v.resize(bytes);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

HRESULT expand_to_bgra(const pixel_buffer& in, pixel_buffer& out) {
  pixel_buffer frame;
  HRESULT hr = allocate_frame(frame, in.width, in.height, GUID_WICPixelFormat32bppBGRA);
  if (FAILED(hr)) return hr;
  const WICRect all{0, 0, static_cast<INT>(in.width), static_cast<INT>(in.height)};
  hr = convert_pixels(view_of(in), all, GUID_WICPixelFormat32bppBGRA, frame.pixels.data(), frame.stride,
                      frame.pixels.size());
  if (FAILED(hr)) return hr;
  frame.dpi_x = in.dpi_x;
  frame.dpi_y = in.dpi_y;
  // `out` is replaced only once conversion succeeded, so a failure leaves it unchanged.
  out = std::move(frame);
  return S_OK;
}

}  // namespace platform::imaging::codec_detail
