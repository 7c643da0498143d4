/*
 * Tests the JPEG encoder on a synthetic gradient in the two formats it accepts. The tests cover
 * which format other inputs map to, that its output decodes back close to the source through both
 * the codec's own decoder and Pillow, how quality drives the quantisation tables and file size,
 * that stride padding never reaches the output, and which inputs it refuses with which code.
 * source builds each test image, and encode makes one encoder call while checking the returned
 * code.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "jpeg_gif_tiff_support.h"

namespace {

using namespace platform::imaging;
using namespace jgt_test;

// Smooth gradients, 21 x 13, in the two formats the encoder takes.
pixel_buffer source(const GUID& format, std::size_t padding = 0) {
  pixel_buffer b;
  b.width = 21;
  b.height = 13;
  b.format = format;
  // One byte a pixel for grey and three for anything else; only grey and 24bppBGR are ever passed
  // here.
  const std::size_t channels = format == GUID_WICPixelFormat8bppGray ? 1 : 3;
  b.stride = b.width * channels + padding;
  // Every byte starts as 0xAB, so padding past width * channels holds a value unlike the gradient;
  // IgnoresStridePadding then shows that value has no effect on the output.
  b.pixels.assign(b.stride * b.height, 0xAB);  // padding keeps 0xAB
  for (std::uint32_t y = 0; y < b.height; ++y)
    for (std::uint32_t x = 0; x < b.width; ++x) {
      std::uint8_t* p = &b.pixels[y * b.stride + x * channels];
      if (channels == 1) {
        // The largest value is at x = 20, y = 12: 30 + 140 + 60 = 230, so the grey ramp never
        // wraps past 255.
        p[0] = static_cast<std::uint8_t>(30 + x * 7 + y * 5);
      } else {
        // At the far corner the three channels are 200 - 32 * 3 = 104, 60 + 84 = 144 and 40 + 120
        // = 160, so no colour channel wraps either.
        p[0] = static_cast<std::uint8_t>(200 - (x + y) * 3);  // B
        p[1] = static_cast<std::uint8_t>(60 + y * 7);         // G
        p[2] = static_cast<std::uint8_t>(40 + x * 6);         // R
      }
    }
  return b;
}

byte_vector encode(const pixel_buffer& b, float quality, HRESULT expect = S_OK) {
  encode_options options;
  options.jpeg_quality = quality;
  byte_vector out;
  // A non-fatal check, so a wrong code is reported and the caller still gets whatever bytes out
  // holds.
  EXPECT_EQ(jpeg_encoder.encode(view_of(b), options, out), expect);
  return out;
}

// Every grey depth collapses to 8bppGray, and every other format, indexed and CMYK included,
// collapses to 24bppBGR.
TEST(JpegEncoder, NearestFormatIsGreyOrBgr) {
  for (const GUID* g : {&GUID_WICPixelFormat8bppGray, &GUID_WICPixelFormatBlackWhite, &GUID_WICPixelFormat4bppGray,
                        &GUID_WICPixelFormat16bppGray})
    EXPECT_EQ(jpeg_encoder.nearest_format(*g), GUID_WICPixelFormat8bppGray);
  for (const GUID* g : {&GUID_WICPixelFormat32bppBGRA, &GUID_WICPixelFormat24bppRGB, &GUID_WICPixelFormat8bppIndexed,
                        &GUID_WICPixelFormat32bppCMYK, &GUID_WICPixelFormat24bppBGR})
    EXPECT_EQ(jpeg_encoder.nearest_format(*g), GUID_WICPixelFormat24bppBGR);
}

// Our decoder and Pillow read what we wrote; both stay close to the source.
TEST(JpegEncoder, RoundTripsThroughBothDecoders) {
  for (const GUID* format : {&GUID_WICPixelFormat8bppGray, &GUID_WICPixelFormat24bppBGR}) {
    const pixel_buffer src = source(*format);
    const byte_vector jpeg = encode(src, 0.95f);
    const decoded d = decode_all(jpeg_decoder, jpeg);
    ASSERT_EQ(d.results.at(0), S_OK);
    const pixel_buffer& back = d.frames[0];
    EXPECT_EQ(back.format, *format);
    ASSERT_EQ(back.width, src.width);
    ASSERT_EQ(back.height, src.height);
    // Both sides go through to_rgba8, so grey and BGR frames compare in one layout, with a loss of
    // at most 8 per sample at quality 0.95.
    EXPECT_LE(max_difference(codec_test::to_rgba8(back).pixels, codec_test::to_rgba8(src).pixels), 8);
    const std::string path = codec_test::write_temp(jpeg, "round_trip.jpg");
    const pillow_image p = pillow_frame(path, 0, "RGBA");
    // Pillow and our decoder read the same bytes, so they are held to a tighter bound than the one
    // against the source.
    EXPECT_LE(max_difference(codec_test::to_rgba8(back).pixels, p.bytes), 2);
    // Pillow reports "L" for one component and "RGB" for three, so this checks the component count
    // the encoder wrote.
    EXPECT_EQ(pillow_query(path, "im.mode"), *format == GUID_WICPixelFormat8bppGray ? "L" : "RGB");
  }
}

// The quality sets libjpeg's scaling of the standard tables: 50 keeps them
// (DC luminance step 16), 90 scales to 20 % (3), 100 gives steps of 1.
TEST(JpegEncoder, QualityScalesTheQuantisationTables) {
  const pixel_buffer src = source(GUID_WICPixelFormat24bppBGR);
  const struct {
    float quality;
    const char* dc_step;
  } cases[] = {{0.5f, "16"}, {0.9f, "3"}, {1.0f, "1"}};
  std::size_t last_size = 0;
  for (const auto& c : cases) {
    const byte_vector jpeg = encode(src, c.quality);
    EXPECT_EQ(pillow_query(codec_test::write_temp(jpeg, "quality.jpg"), "im.quantization[0][0]"), c.dc_step)
        << c.quality;
    // Sizes must grow strictly with quality; last_size starts at 0, so the first case only needs a
    // non-empty result.
    EXPECT_GT(jpeg.size(), last_size) << c.quality;
    last_size = jpeg.size();
  }
  // Quality 0 is in range and must still produce output.
  EXPECT_FALSE(encode(src, 0.0f).empty());
}

TEST(JpegEncoder, IgnoresStridePadding) {
  for (const GUID* format : {&GUID_WICPixelFormat8bppGray, &GUID_WICPixelFormat24bppBGR})
    EXPECT_EQ(encode(source(*format, 7), 0.8f), encode(source(*format), 0.8f));
}

TEST(JpegEncoder, RefusesWhatItCannotWrite) {
  pixel_buffer bgra = source(GUID_WICPixelFormat24bppBGR);
  // The stride of 63 is too small for four bytes a pixel, yet the unsupported-format code is
  // expected, so the format is judged first.
  bgra.format = GUID_WICPixelFormat32bppBGRA;
  encode(bgra, 0.9f, WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT);
  const pixel_buffer src = source(GUID_WICPixelFormat24bppBGR);
  // Quality outside 0 to 1 is refused, and NaN must be refused too.
  for (float q : {-0.1f, 1.01f, std::numeric_limits<float>::quiet_NaN()}) encode(src, q, E_INVALIDARG);
  pixel_buffer empty = src;
  empty.width = 0;
  encode(empty, 0.9f, E_INVALIDARG);
  pixel_buffer narrow = src;
  // The stride is one byte short of the 63 that a row of 21 BGR pixels needs.
  narrow.stride = src.width * 3 - 1;
  encode(narrow, 0.9f, E_INVALIDARG);
  pixel_buffer wide;
  // One row of 65501 grey pixels, with a matching stride and a full buffer, so only the width can
  // cause the size error.
  wide.width = 65501;
  wide.height = 1;
  wide.format = GUID_WICPixelFormat8bppGray;
  wide.stride = wide.width;
  wide.pixels.assign(wide.stride, 0);
  encode(wide, 0.9f, WINCODEC_ERR_IMAGESIZEOUTOFRANGE);
}

}  // namespace
