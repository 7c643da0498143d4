/*
 * Tests the TIFF encoder. The checks cover which format it offers for each requested one, and
 * whether each of its four written formats round-trips exactly through the TIFF decoder under
 * every accepted compression option. Further checks confirm that Pillow reads the samples and the
 * compression and predictor tags it writes, that stride padding leaves the output unchanged, and
 * which inputs it refuses. source builds a 13 x 9 image whose samples vary with position and
 * channel, and encode runs the encoder with one compression option and checks its result code.
 */
#include <gtest/gtest.h>

#include "jpeg_gif_tiff_support.h"

namespace {

using namespace platform::imaging;
using namespace jgt_test;

// Bytes per pixel: grey 1, BGR 3, and 4 for any other format, which in these tests means BGRA or
// PBGRA.
std::size_t channels_of(const GUID& f) {
  if (f == GUID_WICPixelFormat8bppGray) return 1;
  if (f == GUID_WICPixelFormat24bppBGR) return 3;
  return 4;
}

// 13 x 9 with every sample varying; premultiplied pixels keep colour <= alpha.
pixel_buffer source(const GUID& format, std::size_t padding = 0) {
  pixel_buffer b;
  b.width = 13;
  b.height = 9;
  b.format = format;
  const std::size_t n = channels_of(format);
  // Padding bytes after each row stay 0xCD, so reading them would change the output.
  b.stride = b.width * n + padding;
  b.pixels.assign(b.stride * b.height, 0xCD);
  const bool premultiplied = format == GUID_WICPixelFormat32bppPBGRA;
  for (std::uint32_t y = 0; y < b.height; ++y)
    for (std::uint32_t x = 0; x < b.width; ++x) {
      std::uint8_t* p = &b.pixels[y * b.stride + x * n];
      // Alpha varies with position; for example, x = 1, y = 1 gives 57.
      const std::uint8_t alpha = static_cast<std::uint8_t>((x * 40 + y * 17) % 256);
      for (std::size_t c = 0; c < n; ++c) {
        // For example, x = 1, y = 1, c = 2 gives (19 + 31 + 140) % 256 = 190; premultiplied by
        // alpha 57, that is 190 x 57 / 255 = 42.
        std::uint32_t v = (x * 19 + y * 31 + c * 70) % 256;
        // In four-channel formats the last channel is alpha; scaling the others by alpha / 255
        // keeps each at or below it.
        if (n == 4 && c == 3) v = alpha;
        else if (premultiplied) v = v * alpha / 255;
        p[c] = static_cast<std::uint8_t>(v);
      }
    }
  return b;
}

// EXPECT_EQ records a failure without stopping, so the bytes, possibly empty, are still returned.
byte_vector encode(const pixel_buffer& b, std::uint8_t compression, HRESULT expect = S_OK) {
  encode_options options;
  options.tiff_compression = compression;
  byte_vector out;
  EXPECT_EQ(tiff_encoder.encode(view_of(b), options, out), expect);
  return out;
}

// The formats NearestFormats answers with, which are the only ones the encoder writes.
const GUID* const written[] = {&GUID_WICPixelFormat8bppGray, &GUID_WICPixelFormat24bppBGR,
                               &GUID_WICPixelFormat32bppBGRA, &GUID_WICPixelFormat32bppPBGRA};

TEST(TiffEncoder, NearestFormats) {
  const struct {
    const GUID* requested;
    const GUID* answered;
  } cases[] = {
      {&GUID_WICPixelFormat8bppGray, &GUID_WICPixelFormat8bppGray},
      {&GUID_WICPixelFormatBlackWhite, &GUID_WICPixelFormat8bppGray},
      {&GUID_WICPixelFormat16bppGray, &GUID_WICPixelFormat8bppGray},
      {&GUID_WICPixelFormat24bppBGR, &GUID_WICPixelFormat24bppBGR},
      {&GUID_WICPixelFormat24bppRGB, &GUID_WICPixelFormat24bppBGR},
      {&GUID_WICPixelFormat32bppBGR, &GUID_WICPixelFormat24bppBGR},
      {&GUID_WICPixelFormat48bppRGB, &GUID_WICPixelFormat24bppBGR},
      {&GUID_WICPixelFormat32bppCMYK, &GUID_WICPixelFormat24bppBGR},
      {&GUID_WICPixelFormat32bppBGRA, &GUID_WICPixelFormat32bppBGRA},
      {&GUID_WICPixelFormat32bppRGBA, &GUID_WICPixelFormat32bppBGRA},
      {&GUID_WICPixelFormat64bppRGBA, &GUID_WICPixelFormat32bppBGRA},
      {&GUID_WICPixelFormat8bppIndexed, &GUID_WICPixelFormat32bppBGRA},
      {&GUID_WICPixelFormat32bppPBGRA, &GUID_WICPixelFormat32bppPBGRA},
      {&GUID_WICPixelFormat32bppPRGBA, &GUID_WICPixelFormat32bppPBGRA},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tiff_encoder.nearest_format(*c.requested), *c.answered) << codec_test::format_name(*c.requested);
}

// Every written format with every compression comes back unchanged from
// our decoder.
TEST(TiffEncoder, RoundTripsExactlyWithEveryCompression) {
  for (const GUID* format : written)
    for (std::uint8_t option : {0, 1, 4, 5, 6, 7}) {
      SCOPED_TRACE(codec_test::format_name(*format) + " option " + std::to_string(option));
      const pixel_buffer src = source(*format);
      const decoded d = decode_all(tiff_decoder, encode(src, option));
      ASSERT_EQ(d.open, S_OK);
      ASSERT_EQ(d.count, 1u);
      ASSERT_EQ(d.results[0], S_OK);
      EXPECT_EQ(d.frames[0].format, *format);
      // Only width x channels bytes per row are compared, so stride differences between the source
      // and the decoded frame do not matter.
      const std::size_t row = src.width * channels_of(*format);
      EXPECT_EQ(packed_rows(d.frames[0], row), packed_rows(src, row));
    }
}

// Pillow reads the samples and the compression we wrote.
TEST(TiffEncoder, PillowReadsWhatWeWrite) {
  for (const GUID* format : written) {
    SCOPED_TRACE(codec_test::format_name(*format));
    const pixel_buffer src = source(*format);
    const bool premultiplied = *format == GUID_WICPixelFormat32bppPBGRA;
    const std::string path = codec_test::write_temp(encode(src, 0), "pillow.tif");
    // An empty mode keeps Pillow's own mode; PBGRA is read as RGBa so it stays premultiplied.
    const pillow_image p = pillow_frame(path, 0, premultiplied ? "RGBa" : "");
    std::vector<std::uint8_t> ours = packed_rows(src, src.width * channels_of(*format));
    // Pillow returns RGB(A) order, so bytes 0 and 2 of each three- or four-byte BGR(A) pixel are
    // swapped.
    if (channels_of(*format) >= 3)
      for (std::size_t i = 0; i < ours.size(); i += channels_of(*format)) std::swap(ours[i], ours[i + 2]);
    // Pillow keeps straight alpha internally, so premultiplied samples come
    // back through one division and one multiplication.
    EXPECT_LE(max_difference(ours, p.bytes), premultiplied ? 1 : 0);
  }
  const pixel_buffer rgb = source(GUID_WICPixelFormat24bppBGR);
  const struct {
    std::uint8_t option;
    const char* tags;  // compression, predictor
  } cases[] = {{0, "(5, None)"}, {1, "(1, None)"}, {4, "(5, None)"},
               {5, "(32773, None)"}, {6, "(8, None)"}, {7, "(5, 2)"}};
  // Options 0 and 4 both write LZW (5), 1 writes none, 5 PackBits, 6 Deflate (8), and 7 LZW with
  // horizontal-differencing predictor 2.
  for (const auto& c : cases)
    EXPECT_EQ(pillow_query(codec_test::write_temp(encode(rgb, c.option), "tags.tif"),
                           "(im.tag_v2.get(259), im.tag_v2.get(317))"),
              c.tags)
        << int(c.option);
}

TEST(TiffEncoder, IgnoresStridePadding) {
  // Five bytes of row padding give the same file as none, using Deflate (option 6).
  for (const GUID* format : written) EXPECT_EQ(encode(source(*format, 5), 6), encode(source(*format), 6));
}

TEST(TiffEncoder, RefusesWhatItCannotWrite) {
  const pixel_buffer src = source(GUID_WICPixelFormat24bppBGR);
  // Compression options outside the accepted set are invalid arguments.
  for (std::uint8_t option : {2, 3, 8, 255}) encode(src, option, E_INVALIDARG);
  pixel_buffer rgb = src;
  rgb.format = GUID_WICPixelFormat24bppRGB;
  // 24bppRGB is not a written format, so it is refused rather than converted.
  encode(rgb, 0, WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT);
  pixel_buffer empty = src;
  empty.height = 0;
  encode(empty, 0, E_INVALIDARG);
  pixel_buffer narrow = src;
  narrow.stride = src.width * 3 - 1;
  // A stride one byte shorter than width x 3 cannot hold a row.
  encode(narrow, 0, E_INVALIDARG);
}

}  // namespace
