/*
 * Parses a DIB header into dib_info, reads its colour table and decodes its pixel rows into a
 * pixel_buffer. parse_dib_header must come first: it fills the size, bit count, compression and
 * channel masks, and ends with check_frame_size, so nothing later allocates past the limits.
 * dib_pixel_format picks the output format from the bit count and masks. read_dib_palette builds
 * the palette that decode_dib_bits then takes by value and moves into the frame. decode_dib_bits
 * copies rows whose stored layout already matches, expands other bit-field pixels to 32bpp BGRA
 * through channel, and sends RLE4/RLE8 through walk_rle twice: once to check the stream and once,
 * after allocating, to write it.
 */
#include "imaging/codecs/dib_reader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "imaging/codecs/codec.h"
#include "imaging/codecs/frame_memory.h"
#include "imaging/pixels/pixel_formats.h"

namespace platform::imaging::codec_detail {
namespace {

// The 555 and 888 masks are the implied ones for 16 and 32bpp without bit fields; 565 only selects
// the 565 output format.
constexpr std::uint32_t mask_555[3] = {0x7C00, 0x03E0, 0x001F};
constexpr std::uint32_t mask_565[3] = {0xF800, 0x07E0, 0x001F};
constexpr std::uint32_t mask_888[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};

// Only red, green and blue are compared; callers test the alpha mask on its own.
bool same_rgb(const std::uint32_t* m, const std::uint32_t* ref) {
  return m[0] == ref[0] && m[1] == ref[1] && m[2] == ref[2];
}

// One run of set bits (or none).
bool contiguous(std::uint32_t m) {
  // Zero returns early because the shifting loop below would never end on it.
  if (m == 0) return true;
  while ((m & 1u) == 0) m >>= 1;
  // Example: 0x07E0 shifts to 0x3F, and 0x3F & 0x40 is 0, so it is one run; 0x0505 shifts to
  // 0x101, and 0x101 & 0x102 is 0x100, so it is refused.
  return (m & (m + 1)) == 0;
}

// Every format dib_pixel_format answers is in the table.
std::uint32_t format_bits(const GUID& f) { return find_pixel_format(f)->bits_per_pixel; }

// Pixels per metre times 0.0254 gives dots per inch, e.g. 3780 gives 96.012; zero or negative
// falls back to 96.
double dpi_of(std::int32_t pixels_per_metre) {
  return pixels_per_metre > 0 ? pixels_per_metre * 0.0254 : 96.0;
}

// A channel of a bit-field pixel scaled to 8 bits.
struct channel {
  std::uint32_t mask = 0;
  unsigned shift = 0;
  std::uint64_t max = 0;

  // shift is the mask's lowest set bit and max the mask moved down to bit 0; masks are checked
  // contiguous, so max is 2^k-1.
  explicit channel(std::uint32_t m) : mask(m) {
    if (m == 0) return;
    while (((m >> shift) & 1u) == 0) ++shift;
    max = m >> shift;
  }
  std::uint8_t get(std::uint32_t pixel, std::uint8_t absent) const {
    if (mask == 0) return absent;
    std::uint64_t v = (pixel & mask) >> shift;
    // Rounds v*255/max: a 5-bit channel has max 31, and v=16 gives (4080+15)/31 = 132.
    return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
  }
};

// Walks an RLE stream and hands the visible part of each run to a sink:
// fill(x, y, count, value) for an encoded run, copy(x, y, count, src) for an
// absolute one, y counting stored rows from the bottom. Runs and moves past
// the right edge are clipped there, as common writers pad rows beyond the
// width; data that ends early is an error. With no-op sinks the walk checks a
// stream cheaply before the frame it claims is allocated.
template <class Fill, class Copy>
HRESULT walk_rle(const byte_reader& bits, const dib_info& info, Fill fill, Copy copy) {
  // In RLE4 every count is in pixels, two to a byte.
  const bool four = info.compression == bi_rle4;
  const std::uint32_t w = info.width;
  const std::uint32_t h = info.height;
  const std::uint8_t* d = bits.data();
  const std::size_t n = bits.size();
  std::size_t pos = 0;
  std::uint32_t x = 0;
  std::uint32_t y = 0;

  while (y < h) {
    // pos never passes n (every advance is bounded by n - pos), so this subtraction cannot wrap.
    if (n - pos < 2) return WINCODEC_ERR_BADIMAGE;
    const std::uint8_t count = d[pos];
    const std::uint8_t value = d[pos + 1];
    pos += 2;
    if (count > 0) {
      // x stays at most w, so w - x cannot wrap; a run starting at the right edge gives fit 0 but
      // its two bytes are still consumed.
      const std::uint32_t fit = std::min<std::uint32_t>(count, w - x);
      fill(x, y, fit, value);
      x += fit;
    } else if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return S_OK;
    } else if (value == 2) {  // delta
      if (n - pos < 2) return WINCODEC_ERR_BADIMAGE;
      x = std::min<std::uint32_t>(x + d[pos], w);
      // A delta may carry y past h, which ends the walk with S_OK.
      y += d[pos + 1];
      pos += 2;
    } else {  // absolute run, padded to a 16-bit boundary
      const std::uint32_t cnt = value;
      // Example: an RLE4 absolute run of 5 pixels takes 3 bytes and, after padding, 4.
      const std::size_t bytes = four ? (cnt + 1) / 2 : cnt;
      if (n - pos < bytes) return WINCODEC_ERR_BADIMAGE;
      const std::uint32_t fit = std::min(cnt, w - x);
      copy(x, y, fit, d + pos);
      x += fit;
      // The min lets a stream end without its final pad byte.
      pos += std::min(bytes + (bytes & 1u), n - pos);
    }
  }
  return S_OK;
}

HRESULT check_rle(const byte_reader& bits, const dib_info& info) {
  // The generic last parameter lets one no-op lambda stand for both sinks, taking a byte value or
  // a pointer.
  auto skip = [](std::uint32_t, std::uint32_t, std::uint32_t, auto) {};
  return walk_rle(bits, info, skip, skip);
}

HRESULT decode_rle(const byte_reader& bits, const dib_info& info, pixel_buffer& out) {
  const bool four = info.compression == bi_rle4;
  const std::uint32_t h = info.height;

  auto put = [&](std::uint32_t px, std::uint32_t y, std::uint8_t index) {
    // Stored row y counts from the bottom, so it lands in buffer row h-1-y; parse_dib_header
    // refuses top-down RLE.
    std::uint8_t* row = out.pixels.data() + static_cast<std::size_t>(h - 1 - y) * out.stride;
    if (!four) {
      row[px] = index;
    } else if (px & 1u) {
      row[px / 2] = static_cast<std::uint8_t>((row[px / 2] & 0xF0) | (index & 0x0F));
    } else {
      row[px / 2] = static_cast<std::uint8_t>((row[px / 2] & 0x0F) | (index << 4));
    }
  };
  auto fill = [&](std::uint32_t x, std::uint32_t y, std::uint32_t fit, std::uint8_t value) {
    for (std::uint32_t i = 0; i < fit; ++i) {
      std::uint8_t index = value;
      // An encoded RLE4 run alternates its byte's two nibbles, high one first.
      if (four) index = (i & 1u) ? (value & 0x0F) : (value >> 4);
      put(x + i, y, index);
    }
  };
  auto copy = [&](std::uint32_t x, std::uint32_t y, std::uint32_t fit, const std::uint8_t* src) {
    for (std::uint32_t i = 0; i < fit; ++i) {
      const std::uint8_t index =
          four ? static_cast<std::uint8_t>((src[i / 2] >> ((i & 1u) ? 0 : 4)) & 0x0F) : src[i];
      put(x + i, y, index);
    }
  };
  return walk_rle(bits, info, fill, copy);
}

}  // namespace

std::uint64_t dib_row_bytes(std::uint32_t width, std::uint32_t bit_count) {
  // Rows are padded to 4 bytes: width 3 at 24 bits is 72 bits, so (72+31)/32*4 = 12 bytes.
  return (static_cast<std::uint64_t>(width) * bit_count + 31) / 32 * 4;
}

HRESULT parse_dib_header(const byte_reader& dib, dib_info& info) {
  // Reset so fields a header does not set keep their defaults.
  info = dib_info{};
  std::uint32_t size = 0;
  if (!dib.u32(0, size)) return WINCODEC_ERR_BADHEADER;
  info.header_size = size;
  std::uint32_t clr_used = 0;

  // clr_used stays 0 here, so a core header always has the full table of 2^bits entries.
  if (size == 12) {  // core header: 16-bit dimensions, 3-byte colours
    std::uint16_t w = 0, h = 0, bpp = 0;
    if (!dib.u16(4, w) || !dib.u16(6, h) || !dib.u16(10, bpp)) return WINCODEC_ERR_BADHEADER;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return WINCODEC_ERR_BADHEADER;
    info.width = w;
    info.height = h;
    info.bit_count = bpp;
    info.table_entry_size = 3;
    info.header_bytes = 12;
  } else if (size == 40 || size == 52 || size == 56 || size == 108 || size == 124) {
    std::int32_t w = 0, h = 0, xppm = 0, yppm = 0;
    std::uint16_t bpp = 0;
    // has(0, size) requires the whole declared header to be present before any field is trusted.
    if (!dib.has(0, size) || !dib.i32(4, w) || !dib.i32(8, h) || !dib.u16(14, bpp) ||
        !dib.u32(16, info.compression) || !dib.i32(24, xppm) || !dib.i32(28, yppm) ||
        !dib.u32(32, clr_used)) {
      return WINCODEC_ERR_BADHEADER;
    }
    if (w <= 0 || h == 0) return WINCODEC_ERR_BADHEADER;
    // Widened before negating, so a height of INT32_MIN becomes 2^31 and is then refused by
    // check_frame_size.
    const std::int64_t h64 = h;
    info.width = static_cast<std::uint32_t>(w);
    info.top_down = h64 < 0;
    info.height = static_cast<std::uint32_t>(h64 < 0 ? -h64 : h64);
    info.bit_count = bpp;
    info.header_bytes = size;
    info.dpi_x = dpi_of(xppm);
    info.dpi_y = dpi_of(yppm);

    std::uint32_t stored[4] = {0, 0, 0, 0};
    std::uint64_t mask_at = 40;
    std::uint32_t mask_count = 0;
    if (size >= 56) {
      mask_count = 4;
    } else if (size == 52) {
      mask_count = 3;
    } else if (info.compression == bi_bitfields) {
      mask_count = 3;
      info.header_bytes = 52;
    } else if (info.compression == bi_alphabitfields) {
      mask_count = 4;
      info.header_bytes = 56;
    }
    for (std::uint32_t i = 0; i < mask_count; ++i) {
      if (!dib.u32(mask_at + 4 * i, stored[i])) return WINCODEC_ERR_BADHEADER;
    }

    switch (info.compression) {
      case bi_rgb:
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
          return WINCODEC_ERR_BADHEADER;
        if (bpp == 16) std::copy(mask_555, mask_555 + 3, info.masks);
        if (bpp == 32) std::copy(mask_888, mask_888 + 3, info.masks);
        // A V4/V5 header's alpha mask counts even without bit fields.
        if (bpp >= 16 && size >= 108) info.masks[3] = stored[3];
        break;
      case bi_rle8:
      case bi_rle4:
        if (bpp != (info.compression == bi_rle8 ? 8 : 4) || info.top_down)
          return WINCODEC_ERR_BADHEADER;
        break;
      case bi_bitfields:
      case bi_alphabitfields:
        if (bpp != 16 && bpp != 32) return WINCODEC_ERR_BADHEADER;
        std::copy(stored, stored + 3, info.masks);
        if (info.compression == bi_alphabitfields || size >= 56) info.masks[3] = stored[3];
        break;
      default:
        return WINCODEC_ERR_BADHEADER;  // embedded JPEG/PNG and other schemes
    }
    if (bpp == 16) {
      // A 16bpp pixel has only 16 bits, so higher mask bits are dropped before the contiguity
      // test.
      for (auto& m : info.masks) m &= 0xFFFFu;
    }
    for (auto m : info.masks) {
      // channel relies on this: a mask with gaps would scale wrongly.
      if (!contiguous(m)) return WINCODEC_ERR_BADHEADER;
    }
  } else {
    return WINCODEC_ERR_BADHEADER;
  }

  if (info.bit_count <= 8) {
    const std::uint32_t full = 1u << info.bit_count;
    // table_entries is what the file declares; palette_entries caps it, e.g. 8bpp with clr_used
    // 300 gives 300 and 256.
    info.table_entries = (clr_used != 0 && info.header_size != 12) ? clr_used : full;
    info.palette_entries = std::min(info.table_entries, full);
  } else {
    info.table_entries = clr_used;
  }

  // Checked at the output format's size, e.g. 32 bits for a 16bpp file with an alpha mask.
  return check_frame_size(info.width, info.height, format_bits(dib_pixel_format(info)));
}

GUID dib_pixel_format(const dib_info& info) {
  const std::uint32_t* m = info.masks;
  switch (info.bit_count) {
    case 1:
      return GUID_WICPixelFormat1bppIndexed;
    case 4:
      return GUID_WICPixelFormat4bppIndexed;
    case 8:
      return GUID_WICPixelFormat8bppIndexed;
    case 16:
      if (m[3] == 0 && same_rgb(m, mask_555)) return GUID_WICPixelFormat16bppBGR555;
      if (m[3] == 0 && same_rgb(m, mask_565)) return GUID_WICPixelFormat16bppBGR565;
      // 16bpp with alpha or unusual masks is expanded to BGRA.
      return GUID_WICPixelFormat32bppBGRA;
    case 24:
      return GUID_WICPixelFormat24bppBGR;
    // Only 32bpp reaches here, as parse_dib_header admits no other bit count above 24.
    default:
      if (same_rgb(m, mask_888) && m[3] == 0) return GUID_WICPixelFormat32bppBGR;
      return GUID_WICPixelFormat32bppBGRA;
  }
}

HRESULT read_dib_palette(const byte_reader& table, const dib_info& info,
                         std::vector<WICColor>& palette) {
  palette.clear();
  if (info.bit_count > 8) return S_OK;
  const std::uint32_t es = info.table_entry_size;
  if (!table.has(0, static_cast<std::uint64_t>(info.palette_entries) * es))
    return WINCODEC_ERR_BADHEADER;
  // Sized to all 2^bits entries, filled opaque black, so every index a pixel can hold resolves;
  // the stored B, G, R bytes fill the first entries and alpha is forced to 0xFF.
  palette.resize(std::size_t{1} << info.bit_count, 0xFF000000u);
  const std::uint8_t* p = table.data();
  for (std::uint32_t i = 0; i < info.palette_entries; ++i, p += es) {
    palette[i] = 0xFF000000u | (static_cast<WICColor>(p[2]) << 16) |
                 (static_cast<WICColor>(p[1]) << 8) | p[0];
  }
  return S_OK;
}

HRESULT decode_dib_bits(const byte_reader& bits, const dib_info& info,
                        std::vector<WICColor> palette, pixel_buffer& out) {
  const GUID format = dib_pixel_format(info);
  const bool rle = info.compression == bi_rle8 || info.compression == bi_rle4;
  const std::uint32_t w = info.width;
  const std::uint32_t h = info.height;
  const std::uint64_t src_stride = dib_row_bytes(w, info.bit_count);
  const std::uint64_t used = (static_cast<std::uint64_t>(w) * info.bit_count + 7) / 8;
  // Checked before allocating; the last row may lack its padding.
  if (!rle && (h == 0 || !bits.has(0, src_stride * (h - 1) + used))) return WINCODEC_ERR_BADIMAGE;
  // An RLE stream can claim a huge frame in a few bytes: walk it first.
  if (rle) {
    const HRESULT checked = check_rle(bits, info);
    if (FAILED(checked)) return checked;
  }

  pixel_buffer frame;
  HRESULT hr = allocate_frame(frame, w, h, format);
  if (FAILED(hr)) return hr;
  frame.palette = std::move(palette);
  frame.dpi_x = info.dpi_x;
  frame.dpi_y = info.dpi_y;

  if (rle) {
    hr = decode_rle(bits, info, frame);
    if (FAILED(hr)) return hr;
    out = std::move(frame);
    return S_OK;
  }

  // Expands when the output bit count differs or 32bpp BGRA masks are other than 888 with alpha
  // 0xFF000000; that exact layout is copied as stored.
  const bool expand = format_bits(format) != info.bit_count ||
                      (info.bit_count == 32 && format == GUID_WICPixelFormat32bppBGRA &&
                       !(same_rgb(info.masks, mask_888) && info.masks[3] == 0xFF000000u));
  const channel r(info.masks[0]), g(info.masks[1]), b(info.masks[2]), a(info.masks[3]);
  for (std::uint32_t y = 0; y < h; ++y) {
    // Bottom-up files are read from their last stored row, so the frame is always top-down.
    const std::uint8_t* src = bits.data() + src_stride * (info.top_down ? y : h - 1 - y);
    std::uint8_t* dst = frame.pixels.data() + static_cast<std::size_t>(y) * frame.stride;
    if (!expand) {
      std::memcpy(dst, src, frame.stride);
      continue;
    }
    for (std::uint32_t x = 0; x < w; ++x, dst += 4) {
      const std::uint32_t px = info.bit_count == 16 ? load_le16(src + 2 * x) : load_le32(src + 4 * x);
      dst[0] = b.get(px, 0);
      dst[1] = g.get(px, 0);
      dst[2] = r.get(px, 0);
      // With no alpha mask the pixel is opaque.
      dst[3] = a.get(px, 0xFF);
    }
  }
  out = std::move(frame);
  return S_OK;
}

}  // namespace platform::imaging::codec_detail
