/*
 * Tests pi::convert_pixels and pi::can_convert across the formats known to find_pixel_format.
 * Hand-computed single rows check every decoded format to 32bppBGRA and 32bppRGBA, and 32bppBGRA
 * to each target. Random and exhaustive data check round trips that must be exact, and sub-byte
 * rectangles check bit offsets. Every pair of listed and unknown GUIDs checks that can_convert
 * predicts convert_pixels. The helpers build a pixel_view over a byte vector and size the output
 * from the target's bits per pixel.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "imaging/pixels/convert.h"
#include "imaging/pixels/pixel_formats.h"

namespace pi = platform::imaging;

namespace {

using bytes = std::vector<std::uint8_t>;
using rgba = std::array<std::uint8_t, 4>;  // R, G, B, A

// Gives "unknown" for GUIDs outside the table, so traces still print for the unknown GUIDs tested
// below.
std::string name_of(const GUID& g) {
  const pi::pixel_format_info* info = pi::find_pixel_format(g);
  return info ? info->name : "unknown";
}

// Only for GUIDs find_pixel_format knows; for any other it would dereference a null result.
std::uint32_t bits_of(const GUID& g) { return pi::find_pixel_format(g)->bits_per_pixel; }

// Rounds a packed row up to whole bytes: 5 pixels at 2 bits is 10 bits, and (10 + 7) / 8 = 2
// bytes.
std::size_t row_bytes(std::uint32_t width, const GUID& g) { return (std::size_t(width) * bits_of(g) + 7) / 8; }

// The stride is px.size() / height, so px must hold exactly height rows of equal length. The view
// borrows px and palette, which must outlive it.
pi::pixel_view view(const GUID& format, std::uint32_t width, std::uint32_t height, const bytes& px,
                    const std::vector<WICColor>& palette = {}) {
  return pi::pixel_view{width, height, format, px.size() / height, px.data(), palette.data(),
                        static_cast<std::uint32_t>(palette.size())};
}

// Converts a whole image; fails the test when the converter does.
bytes convert(const pi::pixel_view& src, const GUID& to) {
  // Tight target stride with no row padding.
  const std::size_t stride = row_bytes(src.width, to);
  // Prefilled with 0xCD so bytes the converter leaves unwritten show up as mismatches.
  bytes out(stride * src.height, 0xCD);
  const HRESULT hr = pi::convert_pixels(src, WICRect{0, 0, INT(src.width), INT(src.height)}, to, out.data(),
                                        stride, out.size());
  EXPECT_EQ(hr, S_OK) << name_of(src.format) << " -> " << name_of(to);
  return out;
}

// One row of one format; expected holds a pixel in R, G, B, A order for each of width pixels.
struct to_rgb_case {
  const char* what;
  const GUID* format;
  std::uint32_t width;
  bytes row;
  std::vector<WICColor> palette;
  std::vector<rgba> expected;
};

// Hand-computed values for one row of each decoded format.
const std::vector<to_rgb_case>& to_rgb_cases() {
  // Worked examples. For 2-bit grey, 0x1B is 00 01 10 11, giving 0, 85, 170, 255. For 4-bit
  // palette, 0x15 gives indices 1 and 5, and 5 is past the two entries. For 555, bytes 0x01 0x7E
  // form word 0x7E01: red 11111 gives 255, green 10000 replicates to 10000100 = 132, blue 00001
  // gives 8. For PBGRA 64,32,128,128: R = 128·255/128 = 255, G = 32·255/128 = 63.75 rounds to 64,
  // B = 127.5 rounds to 128. Colour above alpha, as with B 200 at alpha 100, clamps to 255.
  static const std::vector<to_rgb_case> cases = {
      {"black/white bits, MSB first", &GUID_WICPixelFormatBlackWhite, 4, {0xA0}, {},
       {{255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}}},
      {"2-bit grey scaled by 85", &GUID_WICPixelFormat2bppGray, 4, {0x1B}, {},
       {{0, 0, 0, 255}, {85, 85, 85, 255}, {170, 170, 170, 255}, {255, 255, 255, 255}}},
      {"4-bit grey scaled by 17", &GUID_WICPixelFormat4bppGray, 3, {0x0F, 0x80}, {},
       {{0, 0, 0, 255}, {255, 255, 255, 255}, {136, 136, 136, 255}}},
      {"8-bit grey", &GUID_WICPixelFormat8bppGray, 3, {0x00, 0x7B, 0xFF}, {},
       {{0, 0, 0, 255}, {123, 123, 123, 255}, {255, 255, 255, 255}}},
      {"16-bit grey keeps the high byte", &GUID_WICPixelFormat16bppGray, 3, {0xFF, 0x12, 0x00, 0xFF, 0xFF, 0x00}, {},
       {{0x12, 0x12, 0x12, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}}},
      {"1-bit palette", &GUID_WICPixelFormat1bppIndexed, 3, {0x40}, {0xFF102030, 0x80405060},
       {{0x10, 0x20, 0x30, 0xFF}, {0x40, 0x50, 0x60, 0x80}, {0x10, 0x20, 0x30, 0xFF}}},
      {"2-bit palette with alpha", &GUID_WICPixelFormat2bppIndexed, 4, {0x1B},
       {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0x000000FF},
       {{0, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 0}}},
      {"4-bit palette, index past the end reads opaque black", &GUID_WICPixelFormat4bppIndexed, 2, {0x15},
       {0xFF112233, 0xFF445566}, {{0x44, 0x55, 0x66, 255}, {0, 0, 0, 255}}},
      {"8-bit palette", &GUID_WICPixelFormat8bppIndexed, 3, {2, 1, 0}, {0xFF010203, 0x7F0A0B0C, 0x00FFFFFF},
       {{255, 255, 255, 0}, {10, 11, 12, 127}, {1, 2, 3, 255}}},
      {"555 by bit replication, top bit ignored", &GUID_WICPixelFormat16bppBGR555, 2, {0x01, 0x7E, 0x00, 0x80}, {},
       {{255, 132, 8, 255}, {0, 0, 0, 255}}},
      {"565 by bit replication", &GUID_WICPixelFormat16bppBGR565, 1, {0x1F, 0x84}, {}, {{132, 130, 255, 255}}},
      {"5551 alpha bit", &GUID_WICPixelFormat16bppBGRA5551, 2, {0x00, 0xFC, 0x1F, 0x00}, {},
       {{255, 0, 0, 255}, {0, 0, 255, 0}}},
      {"24bppBGR gets alpha 255", &GUID_WICPixelFormat24bppBGR, 1, {1, 2, 3}, {}, {{3, 2, 1, 255}}},
      {"24bppRGB gets alpha 255", &GUID_WICPixelFormat24bppRGB, 1, {1, 2, 3}, {}, {{1, 2, 3, 255}}},
      {"32bppBGR ignores its 4th byte", &GUID_WICPixelFormat32bppBGR, 1, {1, 2, 3, 0}, {}, {{3, 2, 1, 255}}},
      {"32bppRGB ignores its 4th byte", &GUID_WICPixelFormat32bppRGB, 1, {1, 2, 3, 7}, {}, {{1, 2, 3, 255}}},
      {"32bppBGRA", &GUID_WICPixelFormat32bppBGRA, 1, {1, 2, 3, 4}, {}, {{3, 2, 1, 4}}},
      {"32bppRGBA", &GUID_WICPixelFormat32bppRGBA, 1, {1, 2, 3, 4}, {}, {{1, 2, 3, 4}}},
      {"32bppPBGRA un-premultiplied with rounding", &GUID_WICPixelFormat32bppPBGRA, 4,
       {64, 32, 128, 128, 9, 9, 9, 0, 200, 0, 0, 100, 100, 100, 100, 255}, {},
       {{255, 64, 128, 128}, {0, 0, 0, 0}, {0, 0, 255, 100}, {100, 100, 100, 255}}},
      {"32bppPRGBA un-premultiplied with rounding", &GUID_WICPixelFormat32bppPRGBA, 1, {100, 50, 0, 200}, {},
       {{128, 64, 0, 200}}},
      {"48bppRGB keeps high bytes", &GUID_WICPixelFormat48bppRGB, 1, {0xFF, 0x12, 0x00, 0xFF, 0xFF, 0x00}, {},
       {{0x12, 0xFF, 0x00, 255}}},
      {"48bppBGR keeps high bytes", &GUID_WICPixelFormat48bppBGR, 1, {0xFF, 0x12, 0x00, 0xFF, 0xFF, 0x00}, {},
       {{0x00, 0xFF, 0x12, 255}}},
      {"64bppRGBA keeps high bytes", &GUID_WICPixelFormat64bppRGBA, 1, {0xCD, 0xAB, 0x00, 0x01, 0xFF, 0x00, 0x00, 0x80},
       {}, {{0xAB, 0x01, 0x00, 0x80}}},
      {"64bppBGRA keeps high bytes", &GUID_WICPixelFormat64bppBGRA, 1, {0xCD, 0xAB, 0x00, 0x01, 0xFF, 0x00, 0x00, 0x80},
       {}, {{0x00, 0x01, 0xAB, 0x80}}},
      {"64bppPRGBA un-premultiplied", &GUID_WICPixelFormat64bppPRGBA, 1, {0x00, 0x40, 0x00, 0x80, 0x00, 0x00, 0x00, 0x80},
       {}, {{0x80, 0xFF, 0x00, 0x80}}},
      {"32bppCMYK, R = (255-C)(255-K)/255 rounded", &GUID_WICPixelFormat32bppCMYK, 3,
       {0, 255, 128, 0, 100, 0, 0, 50, 0, 0, 0, 255}, {},
       {{255, 0, 127, 255}, {125, 205, 205, 255}, {0, 0, 0, 255}}},
      {"64bppCMYK", &GUID_WICPixelFormat64bppCMYK, 1, {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0x00, 0x00}, {},
       {{255, 0, 127, 255}}},
      // B, G, R, A in s2.13: 1.0 = 0x2000. Linear 0.5 is sRGB 188, 0.25 is 137.
      {"fixed point: clamped, linear colour to sRGB, alpha linear", &GUID_WICPixelFormat64bppBGRAFixedPoint, 2,
       {0x00, 0x20, 0x00, 0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0xE0, 0x00, 0x40, 0x00, 0x08, 0x00, 0x10}, {},
       {{0, 188, 255, 255}, {137, 255, 0, 128}}},
  };
  // For CMYK, C 100 and K 50 give R = 155·205/255 = 124.6, rounded to 125, and G = 255·205/255 =
  // 205.
  return cases;
}

// Each case goes to both targets; the BGRA output is reordered to R, G, B, A so one expected list
// serves both.
TEST(Convert, EveryDecodedFormatToBgraAndRgba) {
  for (const to_rgb_case& c : to_rgb_cases()) {
    SCOPED_TRACE(c.what);
    // A single row, so the view's stride is the row's byte count.
    const pi::pixel_view src = view(*c.format, c.width, 1, c.row, c.palette);
    const bytes bgra = convert(src, GUID_WICPixelFormat32bppBGRA);
    const bytes rgba_out = convert(src, GUID_WICPixelFormat32bppRGBA);
    for (std::uint32_t x = 0; x < c.width; ++x) {
      const rgba& e = c.expected[x];
      EXPECT_EQ((rgba{bgra[x * 4 + 2], bgra[x * 4 + 1], bgra[x * 4], bgra[x * 4 + 3]}), e) << "pixel " << x;
      EXPECT_EQ((rgba{rgba_out[x * 4], rgba_out[x * 4 + 1], rgba_out[x * 4 + 2], rgba_out[x * 4 + 3]}), e)
          << "pixel " << x;
    }
  }
}

// One 32bppBGRA source row and the exact bytes expected in the target format.
struct from_bgra_case {
  const char* what;
  const GUID* format;
  bytes bgra;  // source pixels, B, G, R, A
  bytes expected;
};

TEST(Convert, BgraToEachTarget) {
  // Worked examples. For luma, R 255 alone gives 0.299·255 = 76. Black and white gives bits 0, 0,
  // 1, 1, packed MSB first as 0x30. For 565, R 132, G 130, B 255 give 16<<11 | 32<<5 | 31 =
  // 0x841F, stored little-endian as 1F 84. For 5551, alpha 128 sets the top bit: 0xFC00 against
  // 0x7C00 at 127. 16-bit channels widen by 257, so 0x12 becomes 0x1212. For CMYK, R 255, G 0, B
  // 127 give C 0, M 255, Y 128, K 0.
  const from_bgra_case cases[] = {
      {"24bppBGR drops alpha", &GUID_WICPixelFormat24bppBGR, {1, 2, 3, 4}, {1, 2, 3}},
      {"24bppRGB", &GUID_WICPixelFormat24bppRGB, {1, 2, 3, 4}, {3, 2, 1}},
      {"32bppBGR fills the 4th byte", &GUID_WICPixelFormat32bppBGR, {1, 2, 3, 4}, {1, 2, 3, 255}},
      {"32bppRGB", &GUID_WICPixelFormat32bppRGB, {1, 2, 3, 4}, {3, 2, 1, 255}},
      {"32bppPBGRA rounds", &GUID_WICPixelFormat32bppPBGRA, {255, 128, 0, 128}, {128, 64, 0, 128}},
      {"32bppPRGBA rounds", &GUID_WICPixelFormat32bppPRGBA, {255, 128, 0, 128}, {0, 64, 128, 128}},
      {"8bppGray: Rec. 601 luma, grey kept", &GUID_WICPixelFormat8bppGray, {0, 0, 255, 255, 123, 123, 123, 9}, {76, 123}},
      {"16bppGray widens", &GUID_WICPixelFormat16bppGray, {0x12, 0x12, 0x12, 255}, {0x12, 0x12}},
      {"BlackWhite thresholds at 128", &GUID_WICPixelFormatBlackWhite,
       {0, 0, 0, 255, 127, 127, 127, 255, 128, 128, 128, 255, 255, 255, 255, 255}, {0x30}},
      {"2bppGray", &GUID_WICPixelFormat2bppGray, {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255},
       {0x1B}},
      {"4bppGray pads the last byte with 0", &GUID_WICPixelFormat4bppGray,
       {0, 0, 0, 255, 255, 255, 255, 255, 136, 136, 136, 255}, {0x0F, 0x80}},
      {"555 rounds to 5 bits", &GUID_WICPixelFormat16bppBGR555, {8, 132, 255, 255}, {0x01, 0x7E}},
      {"565", &GUID_WICPixelFormat16bppBGR565, {255, 130, 132, 255}, {0x1F, 0x84}},
      {"5551 alpha from 128 up", &GUID_WICPixelFormat16bppBGRA5551, {0, 0, 255, 128, 0, 0, 255, 127},
       {0x00, 0xFC, 0x00, 0x7C}},
      {"48bppRGB widens by 257", &GUID_WICPixelFormat48bppRGB, {0x56, 0x34, 0x12, 0x80},
       {0x12, 0x12, 0x34, 0x34, 0x56, 0x56}},
      {"48bppBGR", &GUID_WICPixelFormat48bppBGR, {0x56, 0x34, 0x12, 0x80}, {0x56, 0x56, 0x34, 0x34, 0x12, 0x12}},
      {"64bppRGBA", &GUID_WICPixelFormat64bppRGBA, {0x56, 0x34, 0x12, 0x80},
       {0x12, 0x12, 0x34, 0x34, 0x56, 0x56, 0x80, 0x80}},
      {"64bppBGRA", &GUID_WICPixelFormat64bppBGRA, {0x56, 0x34, 0x12, 0x80},
       {0x56, 0x56, 0x34, 0x34, 0x12, 0x12, 0x80, 0x80}},
      {"64bppPRGBA", &GUID_WICPixelFormat64bppPRGBA, {0, 0, 255, 128}, {0x80, 0x80, 0, 0, 0, 0, 0x80, 0x80}},
      {"32bppCMYK", &GUID_WICPixelFormat32bppCMYK, {127, 0, 255, 255, 0, 0, 0, 255}, {0, 255, 128, 0, 0, 0, 0, 255}},
      {"64bppCMYK", &GUID_WICPixelFormat64bppCMYK, {0, 0, 255, 255}, {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}},
      {"fixed point", &GUID_WICPixelFormat64bppBGRAFixedPoint, {0, 0, 255, 255, 255, 255, 255, 0},
       {0, 0, 0, 0, 0, 0x20, 0, 0x20, 0, 0x20, 0, 0x20, 0, 0x20, 0, 0}},
  };
  for (const from_bgra_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Four source bytes per pixel.
    const std::uint32_t width = static_cast<std::uint32_t>(c.bgra.size() / 4);
    EXPECT_EQ(convert(view(GUID_WICPixelFormat32bppBGRA, width, 1, c.bgra), *c.format), c.expected);
  }
}

// mt19937 with a fixed seed, so the same bytes recur on every run.
bytes random_bytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 gen(seed);
  bytes b(n);
  for (auto& v : b) v = static_cast<std::uint8_t>(gen());
  return b;
}

TEST(Convert, FullColourRoundTripsAreExact) {
  bytes bgra = random_bytes(64 * 4, 7);
  bytes opaque = bgra;
  // Forces every alpha to 255, because formats without alpha, or premultiplied ones, can only
  // round-trip opaque pixels exactly.
  for (std::size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
  const pi::pixel_view straight = view(GUID_WICPixelFormat32bppBGRA, 64, 1, bgra);
  const pi::pixel_view solid = view(GUID_WICPixelFormat32bppBGRA, 64, 1, opaque);
  // Formats that hold any straight BGRA pixel.
  for (const GUID* f : {&GUID_WICPixelFormat32bppRGBA, &GUID_WICPixelFormat64bppRGBA, &GUID_WICPixelFormat64bppBGRA}) {
    SCOPED_TRACE(name_of(*f));
    const bytes there = convert(straight, *f);
    EXPECT_EQ(convert(view(*f, 64, 1, there), GUID_WICPixelFormat32bppBGRA), bgra);
  }
  // Formats that hold any opaque pixel; CMYK's naive inverse is exact too.
  for (const GUID* f : {&GUID_WICPixelFormat24bppBGR, &GUID_WICPixelFormat24bppRGB, &GUID_WICPixelFormat32bppBGR,
                        &GUID_WICPixelFormat32bppRGB, &GUID_WICPixelFormat32bppPBGRA, &GUID_WICPixelFormat32bppPRGBA,
                        &GUID_WICPixelFormat48bppRGB, &GUID_WICPixelFormat48bppBGR, &GUID_WICPixelFormat64bppPRGBA,
                        &GUID_WICPixelFormat32bppCMYK, &GUID_WICPixelFormat64bppCMYK}) {
    SCOPED_TRACE(name_of(*f));
    const bytes there = convert(solid, *f);
    EXPECT_EQ(convert(view(*f, 64, 1, there), GUID_WICPixelFormat32bppBGRA), opaque);
  }
}

TEST(Convert, PremultipliedRoundTripKeepsPremultipliedPixels) {
  // Every valid premultiplied pixel (colour <= alpha) survives un-premultiplying and back.
  bytes pbgra;
  for (int a = 0; a < 256; ++a) {
    // B = c and G = a - c, both at most a. Stepping c by 3 keeps the row short while every alpha
    // value from 0 to 255 appears.
    for (int c = 0; c <= a; c += 3) pbgra.insert(pbgra.end(), {std::uint8_t(c), std::uint8_t(a - c), 0, std::uint8_t(a)});
  }
  const std::uint32_t width = static_cast<std::uint32_t>(pbgra.size() / 4);
  const bytes straight = convert(view(GUID_WICPixelFormat32bppPBGRA, width, 1, pbgra), GUID_WICPixelFormat32bppBGRA);
  // Re-premultiplying must restore each pixel exactly, so the rounding in un-premultiplying loses
  // nothing for valid input.
  EXPECT_EQ(convert(view(GUID_WICPixelFormat32bppBGRA, width, 1, straight), GUID_WICPixelFormat32bppPBGRA), pbgra);
}

TEST(Convert, Packed16BitRoundTripsEveryValue) {
  for (const GUID* f : {&GUID_WICPixelFormat16bppBGR555, &GUID_WICPixelFormat16bppBGR565}) {
    SCOPED_TRACE(name_of(*f));
    // 555 only tries the 32768 values with the top bit clear, since reading ignores that bit and
    // it would not come back.
    const std::uint32_t count = *f == GUID_WICPixelFormat16bppBGR565 ? 65536 : 32768;
    bytes words(count * 2);
    for (std::uint32_t v = 0; v < count; ++v) {
      // Each value is written as a little-endian 16-bit word.
      words[v * 2] = std::uint8_t(v);
      words[v * 2 + 1] = std::uint8_t(v >> 8);
    }
    const bytes bgra = convert(view(*f, count, 1, words), GUID_WICPixelFormat32bppBGRA);
    EXPECT_EQ(convert(view(GUID_WICPixelFormat32bppBGRA, count, 1, bgra), *f), words);
  }
}

TEST(Convert, SubByteRectanglesStartingMidByte) {
  // 2bppGray 0, 1, 2, 3: pixels 1..3 copied as the same format shift to the front.
  const bytes gray2 = {0x1B};
  bytes out(1, 0xFF);
  ASSERT_EQ(pi::convert_pixels(view(GUID_WICPixelFormat2bppGray, 4, 1, gray2), WICRect{1, 0, 3, 1},
                               GUID_WICPixelFormat2bppGray, out.data(), 1, 1),
            S_OK);
  // Pixels 01, 10, 11 packed from the top bit, then two padding bits of 0: 0110 1100 = 0x6C,
  // although out started as 0xFF.
  EXPECT_EQ(out[0], 0x6C);
  // 4bppGray 0x0, 0xF, 0x8 from pixel 1 to 8bppGray.
  const bytes gray4 = {0x0F, 0x80};
  bytes out8(2);
  ASSERT_EQ(pi::convert_pixels(view(GUID_WICPixelFormat4bppGray, 3, 1, gray4), WICRect{1, 0, 2, 1},
                               GUID_WICPixelFormat8bppGray, out8.data(), 2, 2),
            S_OK);
  // Nibbles 0xF and 0x8 scale by 17 to 255 and 136.
  EXPECT_EQ(out8, (bytes{255, 136}));
  // 1bppIndexed rows: pixels 3..10 of the second row, copied.
  const bytes idx1 = {0x00, 0x00, 0b00010110, 0b11000000};
  const std::vector<WICColor> palette = {0xFF000000, 0xFFFFFFFF};
  bytes out1(1);
  ASSERT_EQ(pi::convert_pixels(view(GUID_WICPixelFormat1bppIndexed, 16, 2, idx1, palette), WICRect{3, 1, 8, 1},
                               GUID_WICPixelFormat1bppIndexed, out1.data(), 1, 1),
            S_OK);
  EXPECT_EQ(out1[0], 0b10110110);
}

// The formats used above plus two GUIDs find_pixel_format does not know, for the unknown-format
// cases.
const GUID* const k_all_formats[] = {
    &GUID_WICPixelFormat1bppIndexed,   &GUID_WICPixelFormat2bppIndexed,   &GUID_WICPixelFormat4bppIndexed,
    &GUID_WICPixelFormat8bppIndexed,   &GUID_WICPixelFormatBlackWhite,    &GUID_WICPixelFormat2bppGray,
    &GUID_WICPixelFormat4bppGray,      &GUID_WICPixelFormat8bppGray,      &GUID_WICPixelFormat16bppGray,
    &GUID_WICPixelFormat16bppBGR555,   &GUID_WICPixelFormat16bppBGR565,   &GUID_WICPixelFormat16bppBGRA5551,
    &GUID_WICPixelFormat24bppBGR,      &GUID_WICPixelFormat24bppRGB,      &GUID_WICPixelFormat32bppBGR,
    &GUID_WICPixelFormat32bppBGRA,     &GUID_WICPixelFormat32bppPBGRA,    &GUID_WICPixelFormat32bppRGB,
    &GUID_WICPixelFormat32bppRGBA,     &GUID_WICPixelFormat32bppPRGBA,    &GUID_WICPixelFormat48bppRGB,
    &GUID_WICPixelFormat48bppBGR,      &GUID_WICPixelFormat64bppRGBA,     &GUID_WICPixelFormat64bppBGRA,
    &GUID_WICPixelFormat64bppPRGBA,    &GUID_WICPixelFormat64bppBGRAFixedPoint, &GUID_WICPixelFormat32bppCMYK,
    &GUID_WICPixelFormat64bppCMYK,     &GUID_WICPixelFormatDontCare,      &GUID_ContainerFormatPng,
};

bool is_indexed(const GUID& g) {
  return g == GUID_WICPixelFormat1bppIndexed || g == GUID_WICPixelFormat2bppIndexed ||
         g == GUID_WICPixelFormat4bppIndexed || g == GUID_WICPixelFormat8bppIndexed;
}

TEST(Convert, CanConvertIsTruthfulForEveryPair) {
  std::vector<WICColor> palette(256);
  // Entry i has every byte equal to i. Each 8-bit index has a colour, so indexed sources never
  // lack a palette entry.
  for (std::uint32_t i = 0; i < 256; ++i) palette[i] = 0x01010101u * i;
  for (const GUID* from : k_all_formats) {
    const bool from_known = pi::find_pixel_format(*from) != nullptr;
    // Unknown sources still get 32-bit-sized data, so the converter has bytes to read before it
    // answers.
    const std::uint32_t from_bits = from_known ? bits_of(*from) : 32;
    // Three rows of 5 pixels, seeded by the bit count so different formats get different data.
    const bytes px = random_bytes((5 * from_bits + 7) / 8 * 3, from_bits);
    const pi::pixel_view src = view(*from, 5, 3, px, palette);
    for (const GUID* to : k_all_formats) {
      SCOPED_TRACE(name_of(*from) + " -> " + name_of(*to));
      const bool yes = pi::can_convert(*from, *to);
      // An unknown target gets 20 bytes per row, 5 pixels of 4 bytes.
      const std::size_t stride = pi::find_pixel_format(*to) ? row_bytes(5, *to) : 20;
      bytes out(stride * 3);
      const HRESULT hr = pi::convert_pixels(src, WICRect{0, 0, 5, 3}, *to, out.data(), stride, out.size());
      if (yes) {
        // can_convert must predict exactly whether convert_pixels succeeds.
        EXPECT_EQ(hr, S_OK);
      } else {
        EXPECT_EQ(hr, WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT);
        // Pins the numeric HRESULT as well as the constant.
        EXPECT_EQ(static_cast<std::uint32_t>(hr), 0x88982F80u);
      }
      // What the layer promises: every decoded format to the program's
      // targets; palettes are only copied as they are.
      const bool target = pi::find_pixel_format(*to) && !is_indexed(*to);
      if (from_known && target) {
        EXPECT_TRUE(yes);
      }
      if (!from_known || !pi::find_pixel_format(*to)) {
        EXPECT_FALSE(yes);
      }
      if (is_indexed(*to)) {
        // An indexed target is reachable only from the same format.
        EXPECT_EQ(yes, *from == *to);
      }
    }
  }
}

TEST(Convert, RectangleAndBufferErrors) {
  const bytes px(4 * 3 * 4, 0x55);
  const pi::pixel_view src = view(GUID_WICPixelFormat32bppBGRA, 4, 3, px);
  bytes out(64);
  const GUID& to = GUID_WICPixelFormat24bppBGR;
  // The source is 4 by 3 32bppBGRA, and each 24bppBGR output row is 12 bytes.
  auto run = [&](WICRect r, std::size_t stride, std::size_t size) {
    return pi::convert_pixels(src, r, to, out.data(), stride, size);
  };
  // Negative positions or sizes, rectangles reaching past width 4 or height 3, and INT_MAX pairs
  // whose sum overflows int are all E_INVALIDARG.
  for (const WICRect& r : {WICRect{-1, 0, 1, 1}, WICRect{0, -1, 1, 1}, WICRect{0, 0, -1, 1}, WICRect{0, 0, 1, -1},
                           WICRect{0, 0, 5, 1}, WICRect{2, 0, 3, 1}, WICRect{0, 1, 1, 3}, WICRect{INT_MAX, 0, INT_MAX, 1},
                           WICRect{0, INT_MAX, 1, INT_MAX}}) {
    EXPECT_EQ(run(r, 12, out.size()), E_INVALIDARG) << r.X << "," << r.Y << " " << r.Width << "x" << r.Height;
  }
  EXPECT_EQ(run(WICRect{4, 3, 0, 0}, 12, 0), S_OK);  // empty, at the corner
  // Three rows of 12 bytes, stride 16: 16 * 2 + 12 = 44 bytes needed.
  EXPECT_EQ(run(WICRect{0, 0, 4, 3}, 16, 44), S_OK);
  // One byte short of the 44 needed.
  EXPECT_EQ(run(WICRect{0, 0, 4, 3}, 16, 43), WINCODEC_ERR_INSUFFICIENTBUFFER);
  // A stride of 11 is shorter than one 12-byte row.
  EXPECT_EQ(run(WICRect{0, 0, 4, 3}, 11, 64), WINCODEC_ERR_INSUFFICIENTBUFFER);
  // A stride whose product with the rows wraps in 32 bits must not pass.
  EXPECT_EQ(run(WICRect{0, 0, 1, 3}, std::size_t(1) << 31, 64), WINCODEC_ERR_INSUFFICIENTBUFFER);
  // A null output buffer is an argument error, even with enough stride and size.
  EXPECT_EQ(pi::convert_pixels(src, WICRect{0, 0, 1, 1}, to, nullptr, 12, 12), E_INVALIDARG);

  // A palette format without its palette cannot be expanded.
  const bytes idx = {0, 1};
  // The view gets an empty palette, so index 0 and 1 have no colours.
  EXPECT_EQ(pi::convert_pixels(view(GUID_WICPixelFormat8bppIndexed, 2, 1, idx), WICRect{0, 0, 2, 1},
                               GUID_WICPixelFormat32bppBGRA, out.data(), 8, 8),
            WINCODEC_ERR_PALETTEUNAVAILABLE);
}

}  // namespace
