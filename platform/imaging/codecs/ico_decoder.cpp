// Icon and cursor files: a 6-byte header, a directory of 16-byte entries,
// then each entry's image, a PNG stream or a double-height DIB whose lower
// half is the colour image and upper half a 1-bit AND mask.
#include <algorithm>
#include <cstring>
#include <new>

#include "imaging/codecs/byte_ranges.h"
#include "imaging/codecs/codec.h"
#include "imaging/codecs/dib_reader.h"
#include "imaging/codecs/frame_memory.h"
#include "imaging/codecs/png_glue.h"

namespace platform::imaging {
namespace {

using codec_detail::byte_reader;
using codec_detail::dib_info;

constexpr std::uint64_t header_size = 6;
constexpr std::uint64_t entry_size = 16;

struct byte_range {
  std::uint64_t begin;
  std::uint64_t end;
};

// Where entry `index` of a `count`-entry directory lies in the file: it must
// start inside the file and after the directory (else false); a size running
// past the end, or 0, reaches to the end of the file.
bool entry_range(const byte_reader& file, std::uint32_t index, std::uint32_t count, byte_range& range) {
  const std::uint64_t at = header_size + entry_size * index;
  std::uint32_t bytes = 0, offset = 0;
  if (!file.u32(at + 8, bytes) || !file.u32(at + 12, offset)) return false;
  if (offset < header_size + entry_size * count || offset >= file.size()) return false;
  const std::uint64_t rest = file.size() - offset;
  range = {offset, offset + std::min<std::uint64_t>(bytes ? bytes : rest, rest)};
  return true;
}

// The size an entry's own header claims: a PNG's IHDR, a DIB's header (its
// height counting the mask too). False when the header is not there, and
// decoding the entry fails on its own.
bool claimed_size(const byte_reader& entry, std::uint32_t& width, std::uint32_t& height) {
  if (codec_detail::is_png_signature(entry.data(), entry.size())) {
    if (!entry.has(8, 16) || std::memcmp(entry.data() + 12, "IHDR", 4) != 0) return false;
    const std::uint8_t* size = entry.data() + 16;  // big-endian width, then height
    width = std::uint32_t{size[0]} << 24 | std::uint32_t{size[1]} << 16 | std::uint32_t{size[2]} << 8 | size[3];
    height = std::uint32_t{size[4]} << 24 | std::uint32_t{size[5]} << 16 | std::uint32_t{size[6]} << 8 | size[7];
    return true;
  }
  dib_info info;
  if (FAILED(codec_detail::parse_dib_header(entry, info))) return false;
  width = info.width;
  height = info.height / 2;
  return true;
}

// Entries sharing bytes make a small file cost its largest image once per
// entry; no writer stores an icon that way (E_SHARED_IMAGE_DATA). Then the
// pixels all entries claim together (E_FILE_PIXELS).
HRESULT check_entries(const byte_reader& file, std::uint32_t count) {
  codec_detail::byte_ranges used;
  file_pixels pixels;
  for (std::uint32_t i = 0; i < count; ++i) {
    byte_range range{};
    if (!entry_range(file, i, count, range)) continue;
    if (!used.take(range.begin, range.end)) return E_SHARED_IMAGE_DATA;
    std::uint32_t width = 0, height = 0;
    if (claimed_size(file.sub(range.begin, range.end - range.begin), width, height)) pixels.add(width, height);
  }
  return pixels.check();
}

HRESULT decode_dib_entry(const byte_reader& entry, pixel_buffer& out) {
  dib_info info;
  HRESULT hr = codec_detail::parse_dib_header(entry, info);
  if (FAILED(hr)) return hr;
  if (info.compression != codec_detail::bi_rgb && info.compression != codec_detail::bi_bitfields)
    return WINCODEC_ERR_BADHEADER;
  info.height /= 2;  // the stored height counts the mask too
  if (info.height == 0) return WINCODEC_ERR_BADHEADER;
  // 32-bit entries carry their own alpha in the fourth byte.
  const bool own_alpha = info.bit_count == 32;
  if (own_alpha && info.masks[3] == 0 &&
      ((info.masks[0] | info.masks[1] | info.masks[2]) & 0xFF000000u) == 0) {
    info.masks[3] = 0xFF000000u;
  }

  std::vector<WICColor> palette;
  hr = codec_detail::read_dib_palette(entry.from(info.header_bytes), info, palette);
  if (FAILED(hr)) return hr;
  const std::uint64_t bits_at =
      info.header_bytes + static_cast<std::uint64_t>(info.table_entries) * info.table_entry_size;
  if (!entry.has(bits_at, 0)) return WINCODEC_ERR_BADIMAGE;

  pixel_buffer frame;
  hr = codec_detail::decode_dib_bits(entry.from(bits_at), info, std::move(palette), frame);
  if (FAILED(hr)) return hr;
  pixel_buffer bgra;
  hr = codec_detail::expand_to_bgra(frame, bgra);
  if (FAILED(hr)) return hr;
  frame = pixel_buffer{};

  const std::uint32_t w = bgra.width;
  const std::uint32_t h = bgra.height;
  bool use_mask = !own_alpha || info.masks[3] == 0;
  if (!use_mask) {
    use_mask = true;  // all alpha 0 means the entry relies on its mask
    for (std::uint32_t y = 0; y < h && use_mask; ++y) {
      const std::uint8_t* row = bgra.pixels.data() + static_cast<std::size_t>(y) * bgra.stride;
      for (std::uint32_t x = 0; x < w; ++x) {
        if (row[4 * x + 3] != 0) {
          use_mask = false;
          break;
        }
      }
    }
  }
  if (use_mask) {
    const std::uint64_t mask_at = bits_at + codec_detail::dib_row_bytes(w, info.bit_count) * h;
    const std::uint64_t mask_stride = codec_detail::dib_row_bytes(w, 1);
    const byte_reader mask = entry.sub(mask_at, mask_stride * h);
    if (mask.size() == 0 && !own_alpha) return WINCODEC_ERR_BADIMAGE;
    for (std::uint32_t y = 0; y < h; ++y) {
      std::uint8_t* row = bgra.pixels.data() + static_cast<std::size_t>(y) * bgra.stride;
      const std::uint8_t* bits =
          mask.size() ? mask.data() + mask_stride * (info.top_down ? y : h - 1 - y) : nullptr;
      for (std::uint32_t x = 0; x < w; ++x) {
        const bool transparent = bits && ((bits[x / 8] >> (7 - x % 8)) & 1u);
        row[4 * x + 3] = transparent ? 0 : 0xFF;
      }
    }
  }
  out = std::move(bgra);
  return S_OK;
}

class ico_image_decoder final : public image_decoder {
 public:
  ico_image_decoder(std::shared_ptr<const byte_vector> data, std::uint32_t count)
      : data_(std::move(data)), count_(count) {}

  const GUID& container_format() const override { return GUID_ContainerFormatIco; }
  std::uint32_t frame_count() const override { return count_; }

  HRESULT decode_frame(std::uint32_t index, pixel_buffer& out) override {
    if (index >= count_) return WINCODEC_ERR_FRAMEMISSING;
    try {
      const byte_reader file(data_->data(), data_->size());
      // A size cut to the file makes short data show as BADIMAGE.
      byte_range range{};
      if (!entry_range(file, index, count_, range)) return WINCODEC_ERR_BADHEADER;
      const byte_reader entry = file.sub(range.begin, range.end - range.begin);
      if (codec_detail::is_png_signature(entry.data(), entry.size())) {
        return codec_detail::decode_png(entry.data(), entry.size(), codec_detail::png_target::bgra,
                                        out);
      }
      return decode_dib_entry(entry, out);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

 private:
  std::shared_ptr<const byte_vector> data_;
  std::uint32_t count_;
};

bool valid_header(const byte_reader& file) {
  std::uint16_t reserved = 1, type = 0, count = 0;
  return file.u16(0, reserved) && file.u16(2, type) && file.u16(4, count) && reserved == 0 &&
         (type == 1 || type == 2);
}

// A header with no entries is still an icon: it opens with no frames.
bool sniff(const std::uint8_t* data, std::size_t size) { return valid_header(byte_reader(data, size)); }

HRESULT open(std::shared_ptr<const byte_vector> data, std::unique_ptr<image_decoder>& out) {
  if (!data) return E_INVALIDARG;
  const byte_reader file(data->data(), data->size());
  std::uint16_t count = 0;
  if (!valid_header(file) || !file.u16(4, count) || !file.has(header_size, entry_size * count))
    return WINCODEC_ERR_BADHEADER;
  try {
    if (const HRESULT hr = check_entries(file, count); FAILED(hr)) return hr;
    out = std::make_unique<ico_image_decoder>(std::move(data), count);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace

const decoder_registration ico_decoder{&GUID_ContainerFormatIco, sniff, open};

}  // namespace platform::imaging
