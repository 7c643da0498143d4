// Damaged and hostile files: each must fail with a result code (or decode
// with clipping where stated), never crash, over-read or allocate what a
// header merely claims.
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <functional>

#include "codec_test_support.h"
#include "support/claimed_frames.h"
#include "support/sanitizer.h"

namespace codec_test {
namespace {

using namespace platform::imaging;

// Stores `v` little-endian, low byte first, as BMP and ICO fields are laid out. Nothing checks the
// bounds, so the caller must make sure bytes `at` through `at + 3` exist.
void put32(byte_vector& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Big-endian counterpart of put32, for PNG chunk lengths and CRCs. The same bounds precondition
// holds.
void put32be(byte_vector& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
// Writes a 16-bit little-endian field, such as the BMP bit count at offset 28.
void put16(byte_vector& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Takes its own copy, so the fixture it came from is untouched. The returned file is the first
// `size` bytes.
byte_vector cut(byte_vector b, std::size_t size) {
  b.resize(size);
  return b;
}
// Rewrites the CRC of the PNG chunk starting at `at` (its length field).
void fix_crc(byte_vector& b, std::size_t at) {
  // Reads the chunk's big-endian data length. The CRC covers the type and data (4 + len bytes from
  // `at + 4`) and sits right after the data. For IHDR at 8 with length 13, 17 bytes from 12 are
  // summed and the CRC is written at 29.
  const std::uint32_t len = b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
  put32be(b, at + 8 + len, static_cast<std::uint32_t>(crc32(0, &b[at + 4], 4 + len)));
}
// Walks chunks from just past the 8-byte signature, each taking 12 + length bytes, and returns the
// offset of the named chunk's length field. If the chunk is absent, it records a non-fatal failure
// and returns 0.
std::size_t png_chunk(const byte_vector& b, const char* type) {
  // The loop only continues while a whole 8-byte length-and-type header lies inside the buffer.
  for (std::size_t at = 8; at + 8 <= b.size();) {
    if (std::equal(type, type + 4, b.begin() + at + 4)) return at;
    at += 12 + (b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]);
  }
  ADD_FAILURE() << "no chunk " << type;
  return 0;
}

// One table row: the bytes to feed `decoder`, the code open must return, and, only when that code
// is a success, the code decoding frame `frame` must return. Rows that expect open to fail put
// S_OK in decode_hr, and it is never checked.
struct hostile_case {
  const char* name;
  const decoder_registration* decoder;
  std::function<byte_vector()> make;
  HRESULT open_hr;
  HRESULT decode_hr;  // of frame `frame`, when open succeeds
  std::uint32_t frame = 0;
};

// Lets gtest print a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const hostile_case& c, std::ostream* os) { *os << c.name; }

byte_vector png_base() { return fixture("png_rgba8.png"); }
byte_vector bmp_base() { return fixture("bmp_8.bmp"); }  // 14 + 40 + 1024 palette + 40 pixel bytes
byte_vector ico_base() { return fixture("ico_multi.ico"); }
// Reads the little-endian image offset of ICO directory entry `entry`. The directory follows the
// 6-byte header with 16 bytes per entry, and the offset field is at +12 within an entry.
std::uint32_t ico_offset(const byte_vector& b, int entry) {
  return b[6 + 16 * entry + 12] | b[6 + 16 * entry + 13] << 8 | b[6 + 16 * entry + 14] << 16 |
         std::uint32_t{b[6 + 16 * entry + 15]} << 24;
}

// IHDR data starts at 16 (8 signature + 4 length + 4 type), so width is at 16 and height at 20.
// Recomputing the CRC afterwards means the file is refused for its size, not for a checksum
// mismatch.
byte_vector png_ihdr_size(std::uint32_t w, std::uint32_t h) {
  byte_vector b = png_base();
  put32be(b, 16, w);
  put32be(b, 20, h);
  fix_crc(b, 8);
  return b;
}

// Applies `edit` in place to a fresh copy of the named fixture. The default is the 8-bit base of
// 1118 bytes.
byte_vector bmp_with(std::function<void(byte_vector&)> edit, const char* file = "bmp_8.bmp") {
  byte_vector b = fixture(file);
  edit(b);
  return b;
}

byte_vector ico_with(std::function<void(byte_vector&)> edit) {
  byte_vector b = ico_base();
  edit(b);
  return b;
}

// BMP edits use the standard header offsets: 10 pixel offset, 14 info header size, 18 width, 22
// height, 28 bit count, 30 compression. ICO edits use entry field +8 for size and +12 for offset.
const hostile_case cases[] = {
    // PNG
    {"png_cut_in_signature", &png_decoder, [] { return cut(png_base(), 6); }, WINCODEC_ERR_BADHEADER, S_OK},
    {"png_cut_in_ihdr", &png_decoder, [] { return cut(png_base(), 20); }, WINCODEC_ERR_BADHEADER, S_OK},
    {"png_cut_before_idat", &png_decoder, [] { return cut(png_base(), 54); }, WINCODEC_ERR_BADHEADER, S_OK},
    {"png_cut_in_idat", &png_decoder, [] { return cut(png_base(), png_base().size() - 40); }, S_OK,
     WINCODEC_ERR_BADIMAGE},
    {"png_bad_ihdr_crc", &png_decoder, [] { auto b = png_base(); b[29] ^= 0xFF; return b; },
     WINCODEC_ERR_BADHEADER, S_OK},
    {"png_width_over_limit", &png_decoder, [] { return png_ihdr_size(100000, 5); }, WINCODEC_ERR_BADHEADER, S_OK},
    {"png_frame_over_pixel_limit", &png_decoder, [] { return png_ihdr_size(16384, 16385); },
     WINCODEC_ERR_IMAGESIZEOUTOFRANGE, S_OK},
    {"png_zero_width", &png_decoder, [] { return png_ihdr_size(0, 5); }, WINCODEC_ERR_BADHEADER, S_OK},
    {"png_big_claim_small_data", &png_decoder, [] { return png_ihdr_size(16384, 16384); }, S_OK,
     WINCODEC_ERR_BADIMAGE},
    {"png_bad_zlib_stream", &png_decoder,
     [] {
       auto b = png_base();
       // The IDAT data begins 8 bytes past its length field. Its first two bytes are the zlib
       // header.
       const std::size_t idat = png_chunk(b, "IDAT");
       // A compression-method nibble of 15 is not deflate, so inflating must fail.
       b[idat + 8] = 0xFF;
       b[idat + 9] = 0xFF;
       // The CRC is recomputed, so the chunk structure still checks out: open succeeds and only
       // the decode meets the bad stream.
       fix_crc(b, idat);
       return b;
     },
     S_OK, WINCODEC_ERR_BADIMAGE},
    // BMP
    {"bmp_cut_in_file_header", &bmp_decoder, [] { return cut(bmp_base(), 10); }, WINCODEC_ERR_BADHEADER, S_OK},
    {"bmp_cut_in_info_header", &bmp_decoder, [] { return cut(bmp_base(), 30); }, WINCODEC_ERR_BADHEADER, S_OK},
    {"bmp_cut_in_palette", &bmp_decoder, [] { return cut(bmp_base(), 500); }, WINCODEC_ERR_BADHEADER, S_OK},
    {"bmp_cut_in_pixels", &bmp_decoder, [] { return cut(bmp_base(), 1100); }, S_OK, WINCODEC_ERR_BADIMAGE},
    {"bmp_huge_width", &bmp_decoder, [] { return bmp_with([](auto& b) { put32(b, 18, 0x7FFFFFFF); }); },
     WINCODEC_ERR_BADHEADER, S_OK},
    {"bmp_most_negative_height", &bmp_decoder, [] { return bmp_with([](auto& b) { put32(b, 22, 0x80000000u); }); },
     WINCODEC_ERR_BADHEADER, S_OK},
    {"bmp_frame_over_pixel_limit", &bmp_decoder,
     [] { return bmp_with([](auto& b) { put32(b, 18, 32767), put32(b, 22, 32767); }, "bmp_24.bmp"); },
     WINCODEC_ERR_IMAGESIZEOUTOFRANGE, S_OK},
    {"bmp_big_claim_small_data", &bmp_decoder,
     [] { return bmp_with([](auto& b) { put32(b, 18, 16384), put32(b, 22, 16384); }); }, S_OK,
     WINCODEC_ERR_BADIMAGE},
    {"bmp_zero_width", &bmp_decoder, [] { return bmp_with([](auto& b) { put32(b, 18, 0); }); },
     WINCODEC_ERR_BADHEADER, S_OK},
    {"bmp_offset_zero", &bmp_decoder, [] { return bmp_with([](auto& b) { put32(b, 10, 0); }); },
     WINCODEC_ERR_BADHEADER, S_OK},
    {"bmp_offset_past_end", &bmp_decoder, [] { return bmp_with([](auto& b) { put32(b, 10, 0xFFFFFFF0u); }); },
     WINCODEC_ERR_BADHEADER, S_OK},
    {"bmp_odd_bit_count", &bmp_decoder, [] { return bmp_with([](auto& b) { put16(b, 28, 7); }); },
     WINCODEC_ERR_BADHEADER, S_OK},
    {"bmp_embedded_jpeg", &bmp_decoder, [] { return bmp_with([](auto& b) { put32(b, 30, 4); }); },
     WINCODEC_ERR_BADHEADER, S_OK},
    {"bmp_unknown_header_size", &bmp_decoder, [] { return bmp_with([](auto& b) { put32(b, 14, 41); }); },
     WINCODEC_ERR_BADHEADER, S_OK},
    {"bmp_scattered_mask_bits", &bmp_decoder,
     [] { return bmp_with([](auto& b) { put32(b, 54, 0xF00F); }, "bmp_16_565.bmp"); }, WINCODEC_ERR_BADHEADER,
     S_OK},
    {"bmp_rle_top_down", &bmp_decoder,
     [] { return bmp_with([](auto& b) { put32(b, 22, static_cast<std::uint32_t>(-3)); }, "bmp_rle8.bmp"); },
     WINCODEC_ERR_BADHEADER, S_OK},
    {"bmp_rle_without_end", &bmp_decoder, [] { auto b = fixture("bmp_rle8.bmp"); return cut(b, b.size() - 8); },
     S_OK, WINCODEC_ERR_BADIMAGE},
    {"bmp_rle_absolute_run_past_data", &bmp_decoder,
     [] {
       // Trimming keeps the headers and the start of the pixel stream, so the damage only shows
       // during decode.
       auto b = fixture("bmp_rle4_delta.bmp");
       b.resize(b.size() - 13);  // keeps 0 5 0x12: five nibbles claimed, one byte left
       return b;
     },
     S_OK, WINCODEC_ERR_BADIMAGE},
    // Runs and moves past the edges are clipped, as common writers overrun rows.
    {"bmp_rle_run_past_row_clips", &bmp_decoder,
     [] {
       // The same edit is checked pixel by pixel in ClippedRunFillsOnlyItsRow.
       auto b = fixture("bmp_rle8.bmp");
       b[b.size() - 30] = 200;  // first run: 200 pixels in an 8-pixel row
       return b;
     },
     S_OK, S_OK},
    {"bmp_rle_delta_past_image_stops", &bmp_decoder,
     [] {
       // Both delta offsets become 250, moving far outside the image. Decoding must stop there and
       // still succeed.
       auto b = fixture("bmp_rle8_delta.bmp");
       b[b.size() - 6] = 250, b[b.size() - 5] = 250;  // the second delta
       return b;
     },
     S_OK, S_OK},
    // ICO
    {"ico_cut_in_header", &ico_decoder, [] { return cut(ico_base(), 4); }, WINCODEC_ERR_BADHEADER, S_OK},
    {"ico_cut_in_directory", &ico_decoder, [] { return cut(ico_base(), 6 + 16 * 3); }, WINCODEC_ERR_BADHEADER,
     S_OK},
    {"ico_reserved_not_zero", &ico_decoder, [] { return ico_with([](auto& b) { b[0] = 1; }); },
     WINCODEC_ERR_BADHEADER, S_OK},
    {"ico_unknown_type", &ico_decoder, [] { return ico_with([](auto& b) { b[2] = 3; }); }, WINCODEC_ERR_BADHEADER,
     S_OK},
    {"ico_entry_past_end", &ico_decoder,
     [] { return ico_with([](auto& b) { put32(b, 6 + 12, static_cast<std::uint32_t>(b.size() + 100)); }); }, S_OK,
     WINCODEC_ERR_BADHEADER},
    {"ico_entry_offset_max", &ico_decoder, [] { return ico_with([](auto& b) { put32(b, 6 + 12, 0xFFFFFFFFu); }); },
     S_OK, WINCODEC_ERR_BADHEADER},
    {"ico_entry_in_directory", &ico_decoder, [] { return ico_with([](auto& b) { put32(b, 6 + 12, 6); }); }, S_OK,
     WINCODEC_ERR_BADHEADER},
    {"ico_neighbour_of_bad_entry_decodes", &ico_decoder,
     [] { return ico_with([](auto& b) { put32(b, 6 + 12, 0xFFFFFFFFu); }); }, S_OK, S_OK, 1},
    {"ico_entry_size_past_end_is_cut", &ico_decoder,
     [] { return ico_with([](auto& b) { put32(b, 6 + 16 * 5 + 8, 0xFFFFFFFFu); }); }, S_OK, S_OK, 5},
    // Entries sharing bytes: each would cost the shared image again.
    {"ico_entry_size_into_the_next", &ico_decoder,
     [] { return ico_with([](auto& b) { put32(b, 6 + 8, 0xFFFFFFFFu); }); }, platform::E_SHARED_IMAGE_DATA, S_OK},
    {"ico_entries_at_one_offset", &ico_decoder,
     [] { return ico_with([](auto& b) { put32(b, 6 + 16 + 12, ico_offset(b, 0)); }); },
     platform::E_SHARED_IMAGE_DATA, S_OK},
    {"ico_cut_in_png_entry", &ico_decoder, [] { auto b = ico_base(); return cut(b, b.size() - 30); }, S_OK,
     WINCODEC_ERR_BADIMAGE, 5},
    {"ico_cut_in_dib_entry", &ico_decoder, [] { auto b = ico_base(); return cut(b, ico_offset(b, 0) + 300); },
     S_OK, WINCODEC_ERR_BADIMAGE},
    {"ico_dib_huge_width", &ico_decoder,
     [] { return ico_with([](auto& b) { put32(b, ico_offset(b, 0) + 4, 0x7FFFFFFF); }); }, S_OK,
     WINCODEC_ERR_BADHEADER},
    {"ico_dib_rle", &ico_decoder, [] { return ico_with([](auto& b) { put32(b, ico_offset(b, 1) + 16, 1); }); },
     S_OK, WINCODEC_ERR_BADHEADER, 1},
    {"ico_8bit_entry_without_mask", &ico_decoder,
     [] { return ico_with([](auto& b) { put32(b, 6 + 16 + 8, 40 + 1024 + 64); }); }, S_OK,
     WINCODEC_ERR_BADIMAGE, 1},
    {"ico_frame_index_past_count", &ico_decoder, [] { return ico_base(); }, S_OK, WINCODEC_ERR_FRAMEMISSING, 6},
};

// Parameterised fixture: one test instance per row of `cases`.
class HostileFile : public ::testing::TestWithParam<hostile_case> {};

TEST_P(HostileFile, FailsWithTheExpectedCode) {
  const hostile_case& c = GetParam();
  std::unique_ptr<image_decoder> dec;
  // The decoder gets shared ownership of the const bytes. A mismatched open code ends the test
  // before `dec` is used.
  ASSERT_EQ(c.decoder->open(std::make_shared<const byte_vector>(c.make()), dec), c.open_hr);
  if (FAILED(c.open_hr)) {
    // A refused file must not hand back a decoder object.
    EXPECT_EQ(dec, nullptr);
    return;
  }
  pixel_buffer frame;
  frame.width = 77;  // a failed decode leaves the buffer alone
  // `c.frame` defaults to 0. ICO rows pick other entries, including 6, which is past the directory
  // count.
  const HRESULT hr = dec->decode_frame(c.frame, frame);
  EXPECT_EQ(hr, c.decode_hr);
  if (FAILED(hr)) {
    // The sentinel width shows that a failing decode wrote nothing into the buffer.
    EXPECT_EQ(frame.width, 77u);
  } else {
    // A successful decode, including a clipped one, must supply at least stride × height bytes.
    // That way, readers of the buffer cannot run off its end.
    EXPECT_GE(frame.pixels.size(), frame.stride * frame.height);
  }
}

// Test names come from the case names. These must be unique and made of letters, digits and
// underscores for gtest.
INSTANTIATE_TEST_SUITE_P(Table, HostileFile, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// This repeats the bmp_rle_run_past_row_clips edit: the first run claims 200 pixels in an 8-pixel
// row.
TEST(HostileFile, ClippedRunFillsOnlyItsRow) {
  auto b = fixture("bmp_rle8.bmp");
  b[b.size() - 30] = 200;
  std::unique_ptr<image_decoder> dec;
  ASSERT_EQ(bmp_decoder.open(std::make_shared<const byte_vector>(b), dec), S_OK);
  pixel_buffer f;
  ASSERT_EQ(dec->decode_frame(0, f), S_OK);
  // Bottom row all index 1; the row above as the file says (9 x 8).
  for (std::uint32_t x = 0; x < 8; ++x) {
    // Row index 2 of the top-down buffer is the file's bottom row. The run is clipped to its 8
    // pixels, and the row above keeps the file's index 9, so nothing spilled into it. Values are
    // palette indices.
    EXPECT_EQ(f.pixels[2 * f.stride + x], 1);
    EXPECT_EQ(f.pixels[1 * f.stride + x], 9);
  }
}


// A bottom-up RLE8 or RLE4 bitmap with a two-colour palette and `stream` as its pixels.
byte_vector rle_bmp(std::uint32_t compression, std::uint32_t w, std::uint32_t h, const byte_vector& stream) {
  // Pixel data starts after a 14-byte file header, a 40-byte info header and two 4-byte palette
  // entries: 62 bytes.
  constexpr std::size_t bits_at = 14 + 40 + 2 * 4;
  byte_vector b(bits_at + stream.size(), 0);
  b[0] = 'B', b[1] = 'M';
  put32(b, 2, static_cast<std::uint32_t>(bits_at + stream.size()));
  put32(b, 10, bits_at);
  put32(b, 14, 40);
  put32(b, 18, w);
  // A positive height makes the bitmap bottom-up, the only orientation RLE accepts (see
  // bmp_rle_top_down).
  put32(b, 22, h);
  put16(b, 26, 1);
  // Compression 1 is RLE8 with 8 bits per pixel; any other value here is taken as RLE4 with 4
  // bits.
  put16(b, 28, compression == 1 ? 8 : 4);
  put32(b, 30, compression);
  put32(b, 34, static_cast<std::uint32_t>(stream.size()));
  // Colours used is 2, so the palette has two entries. Entry 0 stays zero (black), and entry 1 at
  // offset 58 is set to white.
  put32(b, 46, 2);
  put32(b, 58, 0x00FFFFFF);
  std::copy(stream.begin(), stream.end(), b.begin() + bits_at);
  return b;
}

// Runs `check` in a child with the address space capped far below what the
// file claims, exiting 0 when it holds: an early allocation of the claim
// shows as E_OUTOFMEMORY.
void run_capped(const std::function<bool()>& check) {
#if !TEST_SHADOW_SANITIZER
  // 192 MiB is below the 256 MiB that a 16384 × 16384 frame at 8 bits needs, so allocating the
  // claim fails. When TEST_SHADOW_SANITIZER is set, no cap is applied.
  rlimit limit{192ull << 20, 192ull << 20};
  ::setrlimit(RLIMIT_AS, &limit);
#endif
  ::_exit(check() ? 0 : 1);
}

// The check holds only if open succeeds, decode returns `expected`, and the output buffer was
// never filled.
void decode_capped(const byte_vector& file, HRESULT expected) {
  run_capped([&] {
    std::unique_ptr<image_decoder> dec;
    pixel_buffer f;
    return bmp_decoder.open(std::make_shared<const byte_vector>(file), dec) == S_OK &&
           dec->decode_frame(0, f) == expected && f.pixels.empty();
  });
}

// A short RLE stream claiming a huge image fails before the frame is allocated.
TEST(HostileFile, CutRleStreamFailsBeforeAllocatingTheClaimedFrame) {
  constexpr std::uint32_t rle8 = 1, rle4 = 2, w = 16384, h = 16384;  // 256 MiB at 8 bits, the most allowed
  const struct {
    const char* name;
    std::uint32_t compression;
    byte_vector stream;
  } cases[] = {
      {"one_byte", rle8, {0x10}},
      {"runs_then_nothing", rle8, {0x10, 0x01, 0x00, 0x00, 0x10, 0x02}},
      {"cut_in_a_code", rle8, {0x10, 0x01, 0x00, 0x00, 0x07}},
      {"absolute_run_cut", rle8, {0x00, 0x40, 0x01, 0x02, 0x03}},
      {"delta_cut", rle8, {0x05, 0x01, 0x00, 0x02, 0x10}},
      {"deltas_short_of_the_last_row", rle8, {0x00, 0x02, 0xFF, 0xFF, 0x00, 0x02, 0x00, 0xFF, 0x03, 0x01}},
      {"end_of_lines_short_of_the_last_row", rle8, byte_vector(120, 0x00)},
      {"rle4_absolute_run_cut", rle4, {0x00, 0x09, 0x12, 0x34, 0x56, 0x78}},
      {"rle4_runs_then_nothing", rle4, {0x08, 0x12, 0x00, 0x00, 0xFF, 0x34}},
  };
  // In RLE8, a code is a count and a value. 0 0 ends a line, 0 1 ends the bitmap, 0 2 dx dy moves,
  // and 0 n starts n literal pixels. Each stream stops before covering all 16384 rows: for
  // example, 0x40 claims 64 literals with 3 present, and 120 zero bytes make only 60 line ends.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // WINCODEC_ERR_BADIMAGE must come back inside the cap. An E_OUTOFMEMORY would show the frame
    // was allocated before the stream was found short.
    EXPECT_EXIT(decode_capped(rle_bmp(c.compression, w, h, c.stream), WINCODEC_ERR_BADIMAGE),
                ::testing::ExitedWithCode(0), "");
  }
#if !TEST_SHADOW_SANITIZER
  // The cap does catch the allocation: a complete stream of the same size.
  EXPECT_EXIT(decode_capped(rle_bmp(rle8, w, h, {0x10, 0x01, 0x00, 0x01}), E_OUTOFMEMORY),
              ::testing::ExitedWithCode(0), "");
#endif
}

// A chunk before the image data claiming 2 GiB that the file does not hold
// fails as a bad header without its claimed length being allocated.
TEST(HostileFile, PngChunkLongerThanTheFileFailsBeforeAllocatingIt) {
  // Each of these chunk types may come before the image data. All must be checked for length
  // before their bytes are read or stored.
  for (const char* type : {"sPLT", "tEXt", "zTXt"}) {
    SCOPED_TRACE(type);
    // IHDR begins at 8 and spans 12 + 13 bytes, so cutting at IHDR + 25 keeps the signature and a
    // complete IHDR. Twenty-four bytes are then appended: a length, a type and 16 data bytes.
    byte_vector b = cut(png_base(), png_chunk(png_base(), "IHDR") + 25);
    b.resize(b.size() + 8 + 16);
    // The length claims 0x7FFFFFFF bytes, while only 16 follow and no CRC does. A decoder that
    // reserved the claim would exceed the cap.
    put32be(b, b.size() - 24, 0x7FFFFFFF);
    std::copy(type, type + 4, b.end() - 20);
    EXPECT_EXIT(run_capped([&] {
                  std::unique_ptr<image_decoder> dec;
                  return png_decoder.open(std::make_shared<const byte_vector>(b), dec) == WINCODEC_ERR_BADHEADER;
                }),
                ::testing::ExitedWithCode(0), "");
  }
}

// All frames of a file together: at most max_file_pixels, refused at open
// before any frame is decoded. A frame over the limit of one image counts
// nothing: it is refused on its own.
TEST(HostileFile, FramesOfOneFileShareOnePixelBudget) {
  // 16384² is 2^28 pixels. Two such frames reach max_file_pixels exactly, and one more pixel goes
  // over.
  constexpr std::uint32_t side = 16384;  // 2^28 pixels: two make the budget
  // Three layouts: exactly at the budget, which opens; one 1 × 1 frame over, which is refused with
  // E_FILE_PIXELS; and a first frame of 16385 × 16384, which is over the per-image limit. That
  // frame is left out of the sum, so the other two fit and open succeeds.
  const claimed_frames::sizes two{{side, side}, {side, side}}, two_and_one{{side, side}, {side, side}, {1, 1}},
      one_too_large{{side + 1, side}, {side, side}, {side, side}};
  static_assert(2ull * side * side == platform::max_file_pixels, "two of the largest frames make the budget");
  const struct {
    const char* format;
    const decoder_registration* decoder;
    // Each builder returns the file as a string, which is copied into bytes for open.
    std::string (*make)(const claimed_frames::sizes&);
  } formats[] = {
      {"gif", &gif_decoder, claimed_frames::gif},
      {"tiff", &tiff_decoder, claimed_frames::tiff},
      {"ico", &ico_decoder, claimed_frames::ico},
  };
  for (const auto& f : formats) {
    for (const auto& [frames, expected] : {std::pair{two, S_OK}, std::pair{two_and_one, platform::E_FILE_PIXELS},
                                           std::pair{one_too_large, S_OK}}) {
      SCOPED_TRACE(std::string(f.format) + " of " + std::to_string(frames.size()) + " frames");
      const std::string file = f.make(frames);
      std::unique_ptr<image_decoder> dec;
      EXPECT_EQ(f.decoder->open(std::make_shared<const byte_vector>(file.begin(), file.end()), dec), expected);
      // Frame checks run only when open is expected to succeed and returned a decoder.
      if (FAILED(expected) || !dec) continue;
      ASSERT_EQ(dec->frame_count(), frames.size());
      pixel_buffer frame;
      // The builders write only the claimed sizes, with no pixel data. Frame 0 must fail, whether
      // it is a frame without data or the over-limit frame in one_too_large.
      EXPECT_NE(dec->decode_frame(0, frame), S_OK);  // the data is not there
    }
  }
}

}  // namespace
}  // namespace codec_test
