#include "imaging/codecs/png_fast_path.h"

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "imaging/codecs/deflate_walk.h"
#include "imaging/codecs/png_row_wavefront.h"
#include "imaging/pixels/worker_pool.h"

namespace platform::imaging::codec_detail {
namespace {

// Filtered image data of this size or more is undone on every core; below
// it (a 2048 x 2048 RGBA image) threads gained nothing measurable.
constexpr std::uint64_t k_threaded_bytes = std::uint64_t{32} << 20;
// Image data of this size or more is inflated and walked (deflate_walk.h)
// side by side; below it handing the walk to a helper gains nothing.
constexpr std::uint64_t k_side_by_side_bytes = std::uint64_t{1} << 20;
// More threads than this only spin behind each other on a busy machine.
constexpr std::uint32_t k_most_threads = 4;

// Colour types of the header.
constexpr int k_gray = 0, k_rgb = 2, k_palette = 3, k_gray_alpha = 4, k_rgba = 6;

// How one unfiltered row becomes one row of the frame: the same bytes as
// libpng gives with the decoder's transforms.
enum class conversion {
  copy,         // the native layout is the file's own
  rgb_to_bgr,
  rgba_to_bgra,
  rgb_to_bgra,  // opaque, or transparent where the colour key matches
  gray_to_bgra,
  gray_alpha_to_bgra,
  palette_to_bgra,
};

int channels_of(int color_type) {
  switch (color_type) {
    case k_rgb: return 3;
    case k_gray_alpha: return 2;
    case k_rgba: return 4;
    default: return 1;
  }
}

// The conversion for this file, false when the fast path does not take it.
bool pick_conversion(const png_fast_image& im, conversion* out) {
  if (im.interlaced) return false;
  if (im.bit_depth != 8) {
    // Packed palette indices and keyless grey keep their bytes as they are.
    const bool packed = im.bit_depth == 1 || im.bit_depth == 2 || im.bit_depth == 4;
    if (!packed || im.to_bgra) return false;
    if (im.color_type == k_palette || (im.color_type == k_gray && !im.keyed)) {
      *out = conversion::copy;
      return true;
    }
    return false;
  }
  switch (im.color_type) {
    case k_gray:
      *out = (im.to_bgra || im.keyed) ? conversion::gray_to_bgra : conversion::copy;
      return true;
    case k_rgb:
      *out = (im.to_bgra || im.keyed) ? conversion::rgb_to_bgra : conversion::rgb_to_bgr;
      return true;
    case k_palette:
      *out = im.to_bgra ? conversion::palette_to_bgra : conversion::copy;
      return true;
    case k_gray_alpha:
      *out = conversion::gray_alpha_to_bgra;
      return true;
    case k_rgba:
      *out = conversion::rgba_to_bgra;
      return true;
    default:
      return false;
  }
}

std::uint32_t bgra(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  return b | (g << 8) | (r << 16) | (a << 24);
}

void store32(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
  p[2] = std::uint8_t(v >> 16);
  p[3] = std::uint8_t(v >> 24);
}

// Palette entries as BGRA, padded to 256: an index past the palette reads
// black, opaque unless the alpha list reaches it.
void palette_table(const png_fast_image& im, std::uint32_t* table) {
  for (int i = 0; i < 256; ++i) {
    std::uint32_t r = 0, g = 0, b = 0;
    if (i < im.palette_count) {
      r = im.palette_rgb[3 * i];
      g = im.palette_rgb[3 * i + 1];
      b = im.palette_rgb[3 * i + 2];
    }
    const std::uint32_t a = i < im.alpha_count ? im.palette_alpha[i] : 0xFFu;
    table[i] = bgra(r, g, b, a);
  }
}

void convert_row(conversion how, const png_fast_image& im, const std::uint32_t* table, const std::uint8_t* in,
                 std::size_t in_bytes, std::uint8_t* out) {
  const std::uint32_t w = im.width;
  switch (how) {
    case conversion::copy: {
      std::memcpy(out, in, in_bytes);
      // Bits past the last packed pixel stay clear, as libpng leaves them.
      const unsigned used = (w * unsigned(im.bit_depth)) % 8;
      if (im.bit_depth < 8 && used != 0) out[in_bytes - 1] &= std::uint8_t(0xFF00u >> used);
      break;
    }
    case conversion::rgb_to_bgr:
      for (std::uint32_t x = 0; x < w; ++x, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
      break;
    case conversion::rgba_to_bgra:
      for (std::uint32_t x = 0; x < w; ++x, in += 4, out += 4) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = in[3];
      }
      break;
    case conversion::rgb_to_bgra: {
      // An 8-bit image compares the key's low byte, as libpng does.
      const int kr = im.keyed ? im.key_red & 0xFF : -1;
      const int kg = im.key_green & 0xFF, kb = im.key_blue & 0xFF;
      for (std::uint32_t x = 0; x < w; ++x, in += 3, out += 4) {
        const bool clear = in[0] == kr && in[1] == kg && in[2] == kb;
        store32(out, bgra(in[0], in[1], in[2], clear ? 0u : 0xFFu));
      }
      break;
    }
    case conversion::gray_to_bgra: {
      const int key = im.keyed ? im.key_gray & 0xFF : -1;
      for (std::uint32_t x = 0; x < w; ++x, ++in, out += 4)
        store32(out, bgra(in[0], in[0], in[0], in[0] == key ? 0u : 0xFFu));
      break;
    }
    case conversion::gray_alpha_to_bgra:
      for (std::uint32_t x = 0; x < w; ++x, in += 2, out += 4) store32(out, bgra(in[0], in[0], in[0], in[1]));
      break;
    case conversion::palette_to_bgra:
      for (std::uint32_t x = 0; x < w; ++x, ++in, out += 4) store32(out, table[in[0]]);
      break;
  }
}

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// The consecutive IDAT chunks from im.idat, every CRC checked; their data
// joined only when there are several. False for a damaged or cut chunk.
bool image_data(const png_fast_image& im, std::vector<std::uint8_t>& joined, const std::uint8_t** data,
                std::size_t* size) {
  std::size_t at = im.idat, chunks = 0;
  const std::uint8_t* first = nullptr;
  std::size_t first_size = 0;
  for (;;) {
    if (im.size - at < 8) break;
    const std::uint32_t len = be32(im.data + at);
    if (std::memcmp(im.data + at + 4, "IDAT", 4) != 0) break;
    if (len > 0x7FFFFFFFu || im.size - at - 8 < std::size_t(len) + 4) return false;
    const std::uint8_t* body = im.data + at + 8;
    if (libdeflate_crc32(0, im.data + at + 4, std::size_t(len) + 4) != be32(body + len)) return false;
    if (len > 0) {
      if (chunks == 0) {
        first = body;
        first_size = len;
      } else {
        if (chunks == 1) joined.assign(first, first + first_size);
        joined.insert(joined.end(), body, body + len);
      }
      ++chunks;
    }
    at += std::size_t(len) + 12;
  }
  if (chunks == 0) return false;
  *data = chunks == 1 ? first : joined.data();
  *size = chunks == 1 ? first_size : joined.size();
  return true;
}

// The zlib header as zlib reads it for libpng: deflate, a window of at most
// 32 KiB, no preset dictionary. zlib refuses a distance beyond a smaller
// declared window, libdeflate does not look: such a stream stays with libpng
// unless the whole image fits in its window.
bool zlib_header_fits(const std::uint8_t* in, std::size_t size, std::uint64_t raw) {
  if (size < 2) return false;
  const unsigned cmf = in[0], flg = in[1];
  if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20) != 0) return false;
  return (cmf >> 4) == 7 || raw <= (std::uint64_t{1} << ((cmf >> 4) + 8));
}

struct decompressor_deleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

bool decode(const png_fast_image& im, std::uint8_t* pixels, std::size_t room, std::size_t stride) {
  conversion how;
  if (!pick_conversion(im, &how)) return false;
  const std::size_t bits = std::size_t(channels_of(im.color_type)) * im.bit_depth;
  const std::size_t row_bytes = (std::size_t(im.width) * bits + 7) / 8;
  const std::size_t bpp = std::max<std::size_t>(1, bits / 8);
  const std::uint64_t raw = std::uint64_t(im.height) * (row_bytes + 1);
  if (raw > room) return false;

  std::vector<std::uint8_t> joined;
  const std::uint8_t* in = nullptr;
  std::size_t in_size = 0;
  if (!image_data(im, joined, &in, &in_size)) return false;
  if (!zlib_header_fits(in, in_size, raw)) return false;

  // The filtered rows go to the end of the buffer: each frame row written
  // then ends before the next filtered row starts.
  std::uint8_t* const filtered = pixels + (room - raw);
  std::unique_ptr<libdeflate_decompressor, decompressor_deleter> inflater(libdeflate_alloc_decompressor());
  if (!inflater) return false;
  // libdeflate takes streams zlib refuses: the data counts only when the
  // walk holding every block to zlib's rules passes it too. The two only
  // read the input; a second core does the walk beside the inflation.
  std::atomic<int> next_job{0};
  bool valid = false, inflated = false;
  const auto jobs = [&] {
    for (int job; (job = next_job++) < 2;) {
      if (job == 0) {
        valid = deflate_blocks_valid(in, in_size, raw);
      } else {
        std::size_t in_used = 0, out_used = 0;
        inflated = libdeflate_zlib_decompress_ex(inflater.get(), in, in_size, filtered, raw, &in_used,
                                                 &out_used) == LIBDEFLATE_SUCCESS &&
                   out_used == raw && in_used == in_size;
      }
    }
  };
  if (raw >= k_side_by_side_bytes && detail::usable_cores() > 1) {
    detail::run_on_helpers(1, jobs);
  } else {
    jobs();
  }
  if (!valid || !inflated) return false;

  std::uint32_t table[256];
  if (how == conversion::palette_to_bgra) palette_table(im, table);
  // Each frame row ends before the next filtered row starts, so a row may
  // be written once the rows up to it have been read.
  const std::uint32_t threads = raw >= k_threaded_bytes ? std::min(detail::usable_cores(), k_most_threads) : 1;
  return unfilter_rows(filtered, row_bytes, bpp, im.height, threads,
                       [&](std::uint32_t y, const std::uint8_t* row) {
                         convert_row(how, im, table, row, row_bytes, pixels + std::size_t(y) * stride);
                       });
}

}  // namespace

std::size_t png_fast_room(const png_fast_image& image, std::size_t frame_bytes) {
  conversion how;
  if (!pick_conversion(image, &how)) return 0;
  const std::size_t bits = std::size_t(channels_of(image.color_type)) * image.bit_depth;
  const std::uint64_t raw = std::uint64_t(image.height) * ((std::uint64_t(image.width) * bits + 7) / 8 + 1);
  return static_cast<std::size_t>(std::max<std::uint64_t>(raw, frame_bytes));
}

bool png_fast_decode(const png_fast_image& image, std::uint8_t* pixels, std::size_t room, std::size_t stride) {
  try {
    return decode(image, pixels, room, stride);
  } catch (const std::bad_alloc&) {
    return false;  // libpng may still manage with less
  }
}

}  // namespace platform::imaging::codec_detail
