#include "imaging/codecs/png_stream_writer.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "imaging/codecs/png_filters.h"

namespace platform::imaging::codec_detail {
namespace {

// libdeflate's fastest level: as small as zlib's level 2 or smaller, in
// about half the time.
constexpr int compression_level = 1;
// Readers take any IDAT size; this keeps each chunk's length far from the
// format's 2^31 limit.
constexpr std::size_t max_idat = std::size_t{1} << 30;
// Filtered rows kept for the next image up to this size; a bigger block
// goes back at once.
constexpr std::size_t kept_scratch = std::size_t{4} << 20;

struct compressor_deleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// Bytes left as they are when the block is made: every use writes before it
// reads, and clearing would touch all the pages of a bound that the
// compressed data mostly does not reach.
class raw_bytes {
 public:
  // Room for n bytes, the old block going before a bigger one comes.
  void ensure(std::size_t n) {
    if (n <= size_) return;
    release();
    data_.reset(new std::uint8_t[n]);
    size_ = n;
  }
  void release() noexcept {
    data_.reset();
    size_ = 0;
  }
  std::uint8_t* data() noexcept { return data_.get(); }
  std::size_t size() const noexcept { return size_; }

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
};

// Kept by each thread from one image to the next: a fresh compressor and
// fresh buffers cost a page fault per 4 KiB.
struct scratch {
  std::unique_ptr<libdeflate_compressor, compressor_deleter> compressor;
  raw_bytes filtered;  // filter byte and row, every row
  raw_bytes compressed;
  std::vector<std::uint8_t> rows;      // the previous and current row in file order
};

void put_be32(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v >> 24);
  p[1] = std::uint8_t(v >> 16);
  p[2] = std::uint8_t(v >> 8);
  p[3] = std::uint8_t(v);
}

// Fills in length, type and CRC of the chunk at `at`, whose body follows 8
// reserved bytes and ends the buffer.
void close_chunk(byte_vector& out, std::size_t at, const char* type) {
  const std::size_t len = out.size() - at - 8;
  put_be32(&out[at], static_cast<std::uint32_t>(len));
  std::memcpy(&out[at + 4], type, 4);
  std::uint8_t crc[4];
  put_be32(crc, libdeflate_crc32(0, &out[at + 4], len + 4));
  out.insert(out.end(), crc, crc + 4);
}

void add_chunk(byte_vector& out, const char* type, const std::uint8_t* body, std::size_t len) {
  const std::size_t at = out.size();
  out.resize(at + 8);
  out.insert(out.end(), body, body + len);
  close_chunk(out, at, type);
}

// Four-byte pixels copied with their first and third bytes swapped, written
// so that the compiler makes vector code of it (the swap in place is not).
void swap_red_blue_4(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) {
  for (std::size_t i = 0; i < 4 * pixels; i += 4) {
    out[i] = in[i + 2];
    out[i + 1] = in[i + 1];
    out[i + 2] = in[i];
    out[i + 3] = in[i + 3];
  }
}

int channels_of(int color_type) {
  switch (color_type) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
  }
}

HRESULT write(const png_stream_image& im, byte_vector& out) {
  thread_local scratch s;
  if (!s.compressor) {
    s.compressor.reset(libdeflate_alloc_compressor(compression_level));
    if (!s.compressor) return E_OUTOFMEMORY;
  }
  const std::size_t channels = channels_of(im.color_type);
  const std::size_t row_bytes = (std::size_t(im.width) * channels * im.bit_depth + 7) / 8;
  const std::size_t bpp = std::max<std::size_t>(1, channels * im.bit_depth / 8);
  const std::size_t raw = std::size_t(im.height) * (row_bytes + 1);
  s.filtered.ensure(raw);
  s.rows.assign(2 * row_bytes, 0);
  std::uint8_t* prev = s.rows.data();
  std::uint8_t* cur = s.rows.data() + row_bytes;
  for (std::uint32_t y = 0; y < im.height; ++y) {
    const std::uint8_t* in = im.pixels + std::size_t(y) * im.stride;
    if (im.bgr && channels == 4) {
      swap_red_blue_4(in, cur, row_bytes / 4);
    } else {
      std::memcpy(cur, in, row_bytes);
      if (im.bgr) {
        for (std::size_t x = 0; x + 2 < row_bytes; x += channels) std::swap(cur[x], cur[x + 2]);
      }
    }
    std::uint8_t* line = s.filtered.data() + std::size_t(y) * (row_bytes + 1);
    line[0] = std::uint8_t(im.filter);
    filter_row(std::uint8_t(im.filter), cur, prev, row_bytes, bpp, line + 1);
    std::swap(prev, cur);
  }

  static const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const std::size_t bound = libdeflate_zlib_compress_bound(s.compressor.get(), raw);
  byte_vector bytes;
  bytes.insert(bytes.end(), signature, signature + 8);
  std::uint8_t ihdr[13];
  put_be32(ihdr, im.width);
  put_be32(ihdr + 4, im.height);
  ihdr[8] = std::uint8_t(im.bit_depth);
  ihdr[9] = std::uint8_t(im.color_type);
  ihdr[10] = ihdr[11] = ihdr[12] = 0;  // deflate, adaptive filtering, not interlaced
  add_chunk(bytes, "IHDR", ihdr, sizeof ihdr);
  if (im.palette_rgb) add_chunk(bytes, "PLTE", im.palette_rgb, 3 * im.palette_count);
  if (im.palette_alpha && im.alpha_count) add_chunk(bytes, "tRNS", im.palette_alpha, im.alpha_count);

  // Compressed into the kept scratch, then cut into chunks only when it is
  // huge.
  s.compressed.ensure(bound);
  const std::size_t len =
      libdeflate_zlib_compress(s.compressor.get(), s.filtered.data(), raw, s.compressed.data(), bound);
  if (len == 0) return E_FAIL;  // cannot happen with the bound's room
  bytes.reserve(bytes.size() + len + 12 * (len / max_idat + 1) + 12);
  for (std::size_t at = 0; at < len; at += max_idat)
    add_chunk(bytes, "IDAT", s.compressed.data() + at, std::min(max_idat, len - at));
  add_chunk(bytes, "IEND", nullptr, 0);
  if (s.filtered.size() > kept_scratch) s.filtered.release();
  if (s.compressed.size() > kept_scratch) s.compressed.release();
  out = std::move(bytes);
  return S_OK;
}

}  // namespace

HRESULT write_png_stream(const png_stream_image& image, byte_vector& out) {
  try {
    return write(image, out);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace platform::imaging::codec_detail
