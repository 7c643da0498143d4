/*
 * Tests of the BMP and PNG encoders: the format each one offers for a requested format, the exact
 * bytes of written BMP headers and rows, and PNG round trips through our decoder, libpng and
 * Pillow, plus row filter choice and refusals. The helpers build patterned frames with padded
 * strides and read pixels back as plain numbers, so the encoded output can be compared with the
 * source pixel by pixel, whatever the layout.
 */
#include <zlib.h>

#include <cstring>

#include "codec_test_support.h"
#include "imaging/pixels/pixel_formats.h"
#include "support/png_read_back.h"

namespace codec_test {
namespace {

using namespace platform::imaging;

std::uint32_t bits_of(const GUID& format) { return find_pixel_format(format)->bits_per_pixel; }

// A frame of the given format with a pattern in every byte and a padded stride.
pixel_buffer pattern_frame(const GUID& format, std::uint32_t w, std::uint32_t h) {
  pixel_buffer f;
  f.width = w;
  f.height = h;
  f.format = format;
  // Whole bytes for the row plus three spare bytes, so an encoder that assumes packed rows reads
  // the wrong data: 5 pixels of 24 bits give (120 + 7) / 8 + 3 = 18.
  f.stride = (w * bits_of(format) + 7) / 8 + 3;
  f.pixels.resize(f.stride * h);
  // The pattern also fills the padding with non-zero bytes, so the BMP test can see that padding
  // is written as zeros rather than copied.
  for (std::size_t i = 0; i < f.pixels.size(); ++i) f.pixels[i] = static_cast<std::uint8_t>(i * 37 + i / 7);
  const std::string name = format_name(format);
  // Indexed formats get a full palette of 2^bits entries, every third one half transparent (alpha
  // 0x80), so palette alpha has to survive the round trip too.
  if (name.find("Indexed") != std::string::npos) {
    for (std::uint32_t i = 0; i < (1u << bits_of(format)); ++i) {
      const std::uint32_t alpha = i % 3 == 0 ? 0x80u : 0xFFu;
      f.palette.push_back(alpha << 24 | (colour(i) & 0xFFFFFFu));
    }
  }
  return f;
}

// Pixel i of a row as a number of `bits` bits.
std::uint64_t pixel_at(const pixel_buffer& f, std::uint32_t x, std::uint32_t y) {
  const std::uint32_t bits = bits_of(f.format);
  const std::uint8_t* row = f.pixels.data() + y * f.stride;
  // Sub-byte pixels are packed most significant bits first: with 2 bits and x = 5 the pixel is in
  // byte 1, shifted right by 8 - 2 - 2 = 4 and masked with 3. Wider pixels are assembled
  // little-endian from bits / 8 bytes, so for 24bppBGR blue ends up in the low byte.
  if (bits < 8) return (row[x * bits / 8] >> (8 - bits - x * bits % 8)) & ((1u << bits) - 1);
  std::uint64_t v = 0;
  for (std::uint32_t b = 0; b < bits / 8; ++b) v |= std::uint64_t{row[x * bits / 8 + b]} << (8 * b);
  return v;
}

// Swaps the first and third byte of 24/32-bit pixels: RGB <-> BGR.
std::uint64_t swap_rb(std::uint64_t v) {
  // Clears bytes 0 and 2 and puts each in the other's place, so 0x112233 becomes 0x332211; higher
  // bytes such as alpha stay where they are.
  return (v & ~std::uint64_t{0xFF00FF}) | (v & 0xFF) << 16 | ((v >> 16) & 0xFF);
}

TEST(EncoderFormats, NearestFormatAnswers) {
  struct nearest_case {
    const encoder_registration* encoder;
    const GUID* requested;
    const GUID* answer;
  };
  // BMP offers only 32bppBGRA when the request has alpha and 24bppBGR otherwise; PNG keeps the
  // layouts it writes and maps the others, with DontCare and CMYK giving 32bppBGRA.
  const nearest_case cases[] = {
      {&bmp_encoder, &GUID_WICPixelFormat32bppBGRA, &GUID_WICPixelFormat32bppBGRA},
      {&bmp_encoder, &GUID_WICPixelFormat32bppRGBA, &GUID_WICPixelFormat32bppBGRA},
      {&bmp_encoder, &GUID_WICPixelFormat32bppPBGRA, &GUID_WICPixelFormat32bppBGRA},
      {&bmp_encoder, &GUID_WICPixelFormat32bppBGR, &GUID_WICPixelFormat24bppBGR},
      {&bmp_encoder, &GUID_WICPixelFormat8bppIndexed, &GUID_WICPixelFormat24bppBGR},
      {&bmp_encoder, &GUID_WICPixelFormat64bppRGBA, &GUID_WICPixelFormat24bppBGR},
      {&bmp_encoder, &GUID_WICPixelFormatDontCare, &GUID_WICPixelFormat24bppBGR},
      {&png_encoder, &GUID_WICPixelFormat32bppRGBA, &GUID_WICPixelFormat32bppRGBA},
      {&png_encoder, &GUID_WICPixelFormat32bppBGRA, &GUID_WICPixelFormat32bppBGRA},
      {&png_encoder, &GUID_WICPixelFormat32bppPBGRA, &GUID_WICPixelFormat32bppBGRA},
      {&png_encoder, &GUID_WICPixelFormat24bppRGB, &GUID_WICPixelFormat24bppRGB},
      {&png_encoder, &GUID_WICPixelFormat32bppBGR, &GUID_WICPixelFormat24bppBGR},
      {&png_encoder, &GUID_WICPixelFormat16bppBGR565, &GUID_WICPixelFormat24bppBGR},
      {&png_encoder, &GUID_WICPixelFormat48bppBGR, &GUID_WICPixelFormat48bppRGB},
      {&png_encoder, &GUID_WICPixelFormat64bppBGRA, &GUID_WICPixelFormat64bppRGBA},
      {&png_encoder, &GUID_WICPixelFormat4bppIndexed, &GUID_WICPixelFormat4bppIndexed},
      {&png_encoder, &GUID_WICPixelFormat16bppGray, &GUID_WICPixelFormat16bppGray},
      {&png_encoder, &GUID_WICPixelFormat32bppCMYK, &GUID_WICPixelFormat32bppBGRA},
      {&png_encoder, &GUID_WICPixelFormatDontCare, &GUID_WICPixelFormat32bppBGRA},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_name(c.encoder->nearest_format(*c.requested)), format_name(*c.answer))
        << (c.encoder == &bmp_encoder ? "bmp " : "png ") << format_name(*c.requested);
  }
  // Each registry holds these encoders.
  int found = 0;
  for (const auto& reg : encoder_registry()) {
    // Counts the registrations that name a BMP or PNG container; the test expects exactly two.
    found += *reg.container == GUID_ContainerFormatBmp || *reg.container == GUID_ContainerFormatPng;
  }
  EXPECT_EQ(found, 2);
}

std::uint32_t u32_at(const byte_vector& b, std::size_t at) {
  // Little-endian read; the top byte is widened before the shift by 24 so that it never goes into
  // the sign bit of an int.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

TEST(BmpEncoder, WritesBottomUpPaddedRowsWithTheRequestedHeader) {
  struct bmp_case {
    const GUID* format;
    bool v5;
    std::uint32_t header;
    std::uint32_t compression;
    const char* decoded_as;  // by our decoder: plain 32-bit BI_RGB ignores alpha
  };
  // 24-bit output keeps the 40-byte header even when the v5 header is asked for; 32-bit BGRA gets
  // a 124-byte header with compression 3 (bit fields) only when the v5 header is asked for, and
  // otherwise 40 bytes with compression 0.
  const bmp_case cases[] = {
      {&GUID_WICPixelFormat24bppBGR, false, 40, 0, "24bppBGR"},
      {&GUID_WICPixelFormat24bppBGR, true, 40, 0, "24bppBGR"},
      {&GUID_WICPixelFormat32bppBGRA, false, 40, 0, "32bppBGR"},
      {&GUID_WICPixelFormat32bppBGRA, true, 124, 3, "32bppBGRA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(format_name(*c.format) + (c.v5 ? " v5" : " plain"));
    const pixel_buffer src = pattern_frame(*c.format, 5, 3);
    encode_options options;
    options.bmp_v5_header = c.v5;
    byte_vector out;
    ASSERT_EQ(bmp_encoder.encode(view_of(src), options, out), S_OK);
    const std::uint32_t bpp = bits_of(*c.format);
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and are
    // stored in 16, while 32 bits take 20, which needs no padding.
    const std::uint32_t row = (5 * bpp / 8 + 3) / 4 * 4;
    // The file is a 14-byte file header, the info header and the rows, with nothing in between.
    ASSERT_EQ(out.size(), 14 + c.header + row * 3);
    EXPECT_EQ(out[0], 'B');
    EXPECT_EQ(out[1], 'M');
    EXPECT_EQ(u32_at(out, 2), out.size());
    EXPECT_EQ(u32_at(out, 10), 14 + c.header);
    EXPECT_EQ(u32_at(out, 14), c.header);
    EXPECT_EQ(u32_at(out, 18), 5u);
    EXPECT_EQ(u32_at(out, 22), 3u);  // positive: bottom-up
    EXPECT_EQ(out[26] | out[27] << 8, 1);
    EXPECT_EQ(out[28] | out[29] << 8, static_cast<int>(bpp));
    EXPECT_EQ(u32_at(out, 30), c.compression);
    if (c.header == 124) {
      // The red, green, blue and alpha masks of the v5 header, which match the BGRA byte order
      // read as a little-endian word.
      EXPECT_EQ(u32_at(out, 54), 0x00FF0000u);
      EXPECT_EQ(u32_at(out, 58), 0x0000FF00u);
      EXPECT_EQ(u32_at(out, 62), 0x000000FFu);
      EXPECT_EQ(u32_at(out, 66), 0xFF000000u);
    }
    // The first stored row is the image's last; padding bytes are zero.
    const std::size_t pixels = 14 + c.header;
    // Source row 2 is the last of the three rows, so it has to be the first row stored.
    EXPECT_EQ(0, std::memcmp(&out[pixels], &src.pixels[2 * src.stride], 5 * bpp / 8));
    for (std::uint32_t pad = 5 * bpp / 8; pad < row; ++pad) EXPECT_EQ(out[pixels + pad], 0);

    // Our decoder reads it back.
    std::unique_ptr<image_decoder> dec;
    ASSERT_EQ(open_by_content(out, dec), S_OK);
    pixel_buffer back;
    ASSERT_EQ(dec->decode_frame(0, back), S_OK);
    EXPECT_EQ(format_name(back.format), c.decoded_as);
    // Each row is compared using each buffer's own stride, since the decoder's stride need not
    // equal the padded source stride.
    for (std::uint32_t y = 0; y < 3; ++y)
      EXPECT_EQ(0, std::memcmp(&back.pixels[y * back.stride], &src.pixels[y * src.stride], 5 * bpp / 8));

    // Pillow reads it the same way.
    const auto pil = pillow_frames(write_temp(out, "enc.bmp"));
    ASSERT_EQ(pil.size(), 1u);
    EXPECT_EQ(pil[0], to_rgba8(back));
  }
}

TEST(BmpEncoder, RefusesWhatItCannotWrite) {
  byte_vector out;
  pixel_buffer gray = pattern_frame(GUID_WICPixelFormat8bppGray, 4, 4);
  // 8bppGray is not a format the BMP encoder writes, so it is refused outright.
  EXPECT_EQ(bmp_encoder.encode(view_of(gray), {}, out), WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT);
  pixel_buffer bgr = pattern_frame(GUID_WICPixelFormat24bppBGR, 4, 4);
  pixel_view short_rows = view_of(bgr);
  // Four 24-bit pixels need 12 bytes, so a stride of 11 is too short.
  short_rows.stride = 11;
  EXPECT_EQ(bmp_encoder.encode(short_rows, {}, out), E_INVALIDARG);
  pixel_view empty = view_of(bgr);
  empty.height = 0;
  EXPECT_EQ(bmp_encoder.encode(empty, {}, out), E_INVALIDARG);
  // None of the three refusals wrote anything into out.
  EXPECT_TRUE(out.empty());
}

struct png_round_trip {
  const GUID* format;
  // The format our decoder reports; it can differ from the source format, as RGB being read back
  // as BGR shows.
  const GUID* decoded;  // what our decoder reports for the file
  bool swapped;         // red and blue trade places
};

// Names each parameter by its source format in the test output.
void PrintTo(const png_round_trip& c, std::ostream* os) { *os << format_name(*c.format); }

class PngEncoderRoundTrip : public ::testing::TestWithParam<png_round_trip> {};

TEST_P(PngEncoderRoundTrip, DecodesToTheSamePixels) {
  const png_round_trip& c = GetParam();
  const pixel_buffer src = pattern_frame(*c.format, 9, 5);
  // Each parameter is a format the PNG encoder writes as it is, with no conversion.
  ASSERT_EQ(format_name(png_encoder.nearest_format(*c.format)), format_name(*c.format));
  // Formats with 16-bit samples; to_rgba8 covers only 1 to 8 bits per sample, so the Pillow
  // comparison below skips them.
  const bool wide = bits_of(*c.format) >= 48 || *c.format == GUID_WICPixelFormat16bppGray;
  // Plain, then interlaced with each filter choice.
  for (int variant = 0; variant <= 7; ++variant) {
    SCOPED_TRACE(variant);
    encode_options options;
    // Variant 0 writes without interlacing and with filter option 0; variants 1 to 7 interlace
    // with png_filter values 0 to 6.
    options.png_interlace = variant > 0;
    options.png_filter = static_cast<std::uint8_t>(variant > 0 ? variant - 1 : 0);
    byte_vector out;
    ASSERT_EQ(png_encoder.encode(view_of(src), options, out), S_OK);
    ASSERT_GT(out.size(), 33u);
    // 8 signature bytes, then the IHDR length and type, then 12 data bytes (width, height, depth,
    // colour type, compression, filter) before the interlace byte: 8 + 8 + 12 = 28.
    EXPECT_EQ(out[28], options.png_interlace ? 1 : 0);  // IHDR interlace method

    std::unique_ptr<image_decoder> dec;
    ASSERT_EQ(open_by_content(out, dec), S_OK);
    pixel_buffer back;
    ASSERT_EQ(dec->decode_frame(0, back), S_OK);
    ASSERT_EQ(format_name(back.format), format_name(*c.decoded));
    ASSERT_EQ(back.width, 9u);
    ASSERT_EQ(back.height, 5u);
    int mismatches = 0;
    for (std::uint32_t y = 0; y < 5; ++y) {
      for (std::uint32_t x = 0; x < 9; ++x) {
        // For swapped formats, source RGB is compared with the BGR that the decoder returns.
        const std::uint64_t want = c.swapped ? swap_rb(pixel_at(src, x, y)) : pixel_at(src, x, y);
        // Only the first three mismatches are reported, but every pixel is still checked.
        if (pixel_at(back, x, y) != want && ++mismatches < 4) ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
    for (std::size_t i = 0; i < src.palette.size(); ++i) EXPECT_EQ(back.palette[i], src.palette[i]) << i;
    // The format the split writes, also read by libpng alone.
    if (*c.format == GUID_WICPixelFormat32bppBGRA) {
      EXPECT_EQ(png_read_back::differs(out.data(), out.size(), src.pixels.data(), 9, 5, src.stride), "");
    }

    // Pillow reads the plain file and one interlaced variant.
    if (variant == 0 || variant == 7) {
      const auto pil = pillow_frames(write_temp(out, "enc.png"));
      ASSERT_EQ(pil.size(), 1u);
      EXPECT_EQ(pil[0].width, 9u);
      EXPECT_EQ(pil[0].height, 5u);
      if (!wide) {
        EXPECT_EQ(pil[0], to_rgba8(back));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PngEncoderRoundTrip,
    ::testing::Values(
        png_round_trip{&GUID_WICPixelFormat24bppBGR, &GUID_WICPixelFormat24bppBGR, false},
        png_round_trip{&GUID_WICPixelFormat24bppRGB, &GUID_WICPixelFormat24bppBGR, true},
        png_round_trip{&GUID_WICPixelFormat32bppBGRA, &GUID_WICPixelFormat32bppBGRA, false},
        png_round_trip{&GUID_WICPixelFormat32bppRGBA, &GUID_WICPixelFormat32bppBGRA, true},
        png_round_trip{&GUID_WICPixelFormat48bppRGB, &GUID_WICPixelFormat48bppRGB, false},
        png_round_trip{&GUID_WICPixelFormat64bppRGBA, &GUID_WICPixelFormat64bppRGBA, false},
        png_round_trip{&GUID_WICPixelFormatBlackWhite, &GUID_WICPixelFormatBlackWhite, false},
        png_round_trip{&GUID_WICPixelFormat2bppGray, &GUID_WICPixelFormat2bppGray, false},
        png_round_trip{&GUID_WICPixelFormat4bppGray, &GUID_WICPixelFormat4bppGray, false},
        png_round_trip{&GUID_WICPixelFormat8bppGray, &GUID_WICPixelFormat8bppGray, false},
        png_round_trip{&GUID_WICPixelFormat16bppGray, &GUID_WICPixelFormat16bppGray, false},
        png_round_trip{&GUID_WICPixelFormat1bppIndexed, &GUID_WICPixelFormat1bppIndexed, false},
        png_round_trip{&GUID_WICPixelFormat2bppIndexed, &GUID_WICPixelFormat2bppIndexed, false},
        png_round_trip{&GUID_WICPixelFormat4bppIndexed, &GUID_WICPixelFormat4bppIndexed, false},
        png_round_trip{&GUID_WICPixelFormat8bppIndexed, &GUID_WICPixelFormat8bppIndexed, false}));

// The filter type byte that starts each row of a non-interlaced PNG.
std::vector<int> png_row_filters(const byte_vector& png, std::size_t row_bytes, std::size_t rows) {
  byte_vector idat;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    // The chunk length is stored big-endian; a chunk is 4 length bytes, 4 type bytes, the data and
    // a 4-byte CRC, which gives the 12.
    const std::size_t length = std::size_t{png[at]} << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    // A chunk cut short ends the scan; the IDAT data found before it is inflated as it stands.
    if (at + 12 + length > png.size()) break;
    if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) idat.insert(idat.end(), &png[at + 8], &png[at + 8] + length);
    at += 12 + length;
  }
  // A non-interlaced image inflates to one filter-type byte followed by row_bytes bytes for each
  // row.
  byte_vector raw((row_bytes + 1) * rows);
  uLongf size = static_cast<uLongf>(raw.size());
  // An inflate failure or a size other than the expected one returns an empty vector, which fails
  // the comparison in the caller.
  if (uncompress(raw.data(), &size, idat.data(), static_cast<uLong>(idat.size())) != Z_OK || size != raw.size())
    return {};
  std::vector<int> filters;
  for (std::size_t y = 0; y < rows; ++y) filters.push_back(raw[y * (row_bytes + 1)]);
  return filters;
}

TEST(PngEncoder, FilterOptionChoosesEveryRowsFilter) {
  const pixel_buffer src = pattern_frame(GUID_WICPixelFormat32bppBGRA, 9, 5);
  // Options 1 to 5 have to put PNG filter type option - 1 on every row.
  for (std::uint8_t option = 1; option <= 5; ++option) {  // None, Sub, Up, Average, Paeth
    encode_options options;
    options.png_filter = option;
    byte_vector out;
    ASSERT_EQ(png_encoder.encode(view_of(src), options, out), S_OK);
    EXPECT_EQ(png_row_filters(out, 9 * 4, 5), std::vector<int>(5, option - 1)) << int(option);
  }
}

TEST(PngEncoder, ShortPalettesAndRefusals) {
  // Indices beyond a short palette still give a valid file (padded palette).
  pixel_buffer f = pattern_frame(GUID_WICPixelFormat8bppIndexed, 6, 4);
  // Only three palette entries are left, while the pattern's indices run up to 255.
  f.palette.resize(3);
  byte_vector out;
  ASSERT_EQ(png_encoder.encode(view_of(f), {}, out), S_OK);
  std::unique_ptr<image_decoder> dec;
  ASSERT_EQ(open_by_content(out, dec), S_OK);
  pixel_buffer back;
  ASSERT_EQ(dec->decode_frame(0, back), S_OK);
  EXPECT_EQ(back.palette[2], f.palette[2]);
  EXPECT_EQ(back.pixels[0], f.pixels[0]);
  EXPECT_EQ(pillow_frames(write_temp(out, "short.png")).size(), 1u);

  out.clear();
  f.palette.clear();
  // An indexed frame with no palette at all is refused.
  EXPECT_EQ(png_encoder.encode(view_of(f), {}, out), WINCODEC_ERR_PALETTEUNAVAILABLE);
  pixel_buffer cmyk = pattern_frame(GUID_WICPixelFormat32bppCMYK, 4, 4);
  EXPECT_EQ(png_encoder.encode(view_of(cmyk), {}, out), WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT);
  pixel_buffer rgba = pattern_frame(GUID_WICPixelFormat32bppRGBA, 4, 4);
  pixel_view short_rows = view_of(rgba);
  // Four RGBA pixels need 16 bytes, so a stride of 15 is too short.
  short_rows.stride = 15;
  EXPECT_EQ(png_encoder.encode(short_rows, {}, out), E_INVALIDARG);
  // out was cleared before the refusals, and none of them wrote into it.
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace codec_test
