// BMP writing: 24bppBGR or 32bppBGRA, bottom-up, rows padded to 4 bytes.
#include <cstring>
#include <new>

#include "imaging/codecs/byte_reader.h"
#include "imaging/codecs/codec.h"
#include "imaging/pixels/pixel_formats.h"

namespace platform::imaging {
namespace {

using codec_detail::store_le16;
using codec_detail::store_le32;

constexpr std::uint32_t file_header_size = 14;
constexpr std::uint32_t info_header_size = 40;
constexpr std::uint32_t v5_header_size = 124;


// Example: a format laid out in bytes with alpha maps to 32bppBGRA. Anything else, including an
// unknown GUID, maps to 24bppBGR.
GUID nearest(const GUID& requested) {
  // 32-bit formats with alpha keep it; the rest is written as 24-bit colour.
  const pixel_format_info* info = find_pixel_format(requested);
  const bool bytes_with_alpha = info && info->layout == pixel_layout::bytes && info->alpha != alpha_kind::none;
  return bytes_with_alpha ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
}

HRESULT encode(const pixel_view& frame, const encode_options& options, byte_vector& out) {
  std::uint32_t bits = 0;
  if (frame.format == GUID_WICPixelFormat24bppBGR) {
    bits = 24;
  } else if (frame.format == GUID_WICPixelFormat32bppBGRA) {
    bits = 32;
  } else {
    return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  }
  const std::uint64_t row_used = static_cast<std::uint64_t>(frame.width) * (bits / 8);
  if (frame.width == 0 || frame.height == 0 || !frame.pixels || frame.stride < row_used)
    return E_INVALIDARG;
  // Width and height go into signed 32-bit header fields, hence the cap.
  if (frame.width > 0x7FFFFFFFu || frame.height > 0x7FFFFFFFu) return WINCODEC_ERR_IMAGESIZEOUTOFRANGE;

  const bool v5 = bits == 32 && options.bmp_v5_header;
  const std::uint32_t header = v5 ? v5_header_size : info_header_size;
  // Example: width 5 at 24 bits uses 15 bytes, padded to 16.
  const std::uint64_t row = (row_used + 3) / 4 * 4;
  const std::uint64_t image = row * frame.height;
  const std::uint64_t total = file_header_size + header + image;
  // The file size field is 32 bits, so larger files cannot be written.
  if (total > 0xFFFFFFFFu) return WINCODEC_ERR_IMAGESIZEOUTOFRANGE;

  byte_vector bytes;
  try {
    bytes.assign(static_cast<std::size_t>(total), 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  std::uint8_t* p = bytes.data();
  p[0] = 'B';
  p[1] = 'M';
  store_le32(p + 2, static_cast<std::uint32_t>(total));
  // The pixel data starts right after both headers: byte 54 with the 40-byte header, 138 with the
  // V5 one.
  store_le32(p + 10, file_header_size + header);

  std::uint8_t* h = p + file_header_size;
  store_le32(h + 0, header);
  store_le32(h + 4, frame.width);
  store_le32(h + 8, frame.height);  // positive: bottom-up
  store_le16(h + 12, 1);
  store_le16(h + 14, static_cast<std::uint16_t>(bits));
  store_le32(h + 16, v5 ? 3u : 0u);  // BI_BITFIELDS for V5, BI_RGB otherwise
  store_le32(h + 20, static_cast<std::uint32_t>(image));
  // Resolution fields stay 0 (unspecified): the frame carries none.
  if (v5) {
    // The red, green, blue and alpha channel masks for BGRA byte order.
    store_le32(h + 40, 0x00FF0000u);
    store_le32(h + 44, 0x0000FF00u);
    store_le32(h + 48, 0x000000FFu);
    store_le32(h + 52, 0xFF000000u);
    store_le32(h + 56, 0x73524742u);  // LCS_sRGB
    store_le32(h + 108, 4u);          // LCS_GM_IMAGES
  }

  std::uint8_t* pixels = h + header;
  // File row y holds frame row height-1-y, since the height is written positive. Padding bytes
  // stay zero from assign.
  for (std::uint32_t y = 0; y < frame.height; ++y) {
    const std::uint8_t* src = frame.pixels + frame.stride * (frame.height - 1 - y);
    std::memcpy(pixels + row * y, src, static_cast<std::size_t>(row_used));
  }
  out = std::move(bytes);
  return S_OK;
}

}  // namespace

const encoder_registration bmp_encoder{&GUID_ContainerFormatBmp, nearest, encode};

}  // namespace platform::imaging
