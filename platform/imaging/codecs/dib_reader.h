// Device-independent bitmap reading shared by the BMP and ICO decoders: the
// info header (core, 40-byte, 52/56-byte, V4, V5), colour table, bit fields,
// uncompressed and RLE pixel bits.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/codecs/byte_reader.h"
#include "imaging/pixels/pixel_buffer.h"

namespace platform::imaging::codec_detail {

constexpr std::uint32_t bi_rgb = 0;
constexpr std::uint32_t bi_rle8 = 1;
constexpr std::uint32_t bi_rle4 = 2;
constexpr std::uint32_t bi_bitfields = 3;
constexpr std::uint32_t bi_alphabitfields = 6;

struct dib_info {
  std::uint32_t header_size = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;  // rows stored, whatever the sign in the header
  bool top_down = false;
  std::uint16_t bit_count = 0;
  std::uint32_t compression = bi_rgb;
  // Effective red, green, blue, alpha masks for 16 and 32 bits per pixel.
  std::uint32_t masks[4] = {0, 0, 0, 0};
  // Colour-table entries stored after the header, and how many of them the
  // pixels can index (0 above 8 bits per pixel).
  std::uint32_t table_entries = 0;
  std::uint32_t palette_entries = 0;
  std::uint32_t table_entry_size = 4;  // 3 for the core header
  // Header bytes including masks stored after a 40-byte header.
  std::uint32_t header_bytes = 0;
  double dpi_x = 96.0;
  double dpi_y = 96.0;
};

// Parses the info header at the start of `dib`. WINCODEC_ERR_BADHEADER for a
// short, inconsistent or unsupported header, or one beyond the size limits.
HRESULT parse_dib_header(const byte_reader& dib, dib_info& info);

// Bytes of one stored row of uncompressed pixels (padded to 4 bytes).
std::uint64_t dib_row_bytes(std::uint32_t width, std::uint32_t bit_count);

// The pixel format decode_dib_bits produces for this header.
GUID dib_pixel_format(const dib_info& info);

// Reads info.palette_entries entries from `table` (opaque colours), padded
// with opaque black to the full index range so no stored index falls outside.
HRESULT read_dib_palette(const byte_reader& table, const dib_info& info,
                         std::vector<WICColor>& palette);

// Decodes the pixel bits into `out` (rows top-down, dib_pixel_format).
// WINCODEC_ERR_BADIMAGE for short or malformed data, E_OUTOFMEMORY.
HRESULT decode_dib_bits(const byte_reader& bits, const dib_info& info,
                        std::vector<WICColor> palette, pixel_buffer& out);

}  // namespace platform::imaging::codec_detail
