/*
 * Checks that the pixel format table from pi::all_pixel_formats is consistent with itself, and
 * that find_pixel_format returns null for GUIDs outside it. Each entry's layout decides which
 * other columns must agree: bit count, channel count, sample positions and alpha kind.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "imaging/pixels/pixel_formats.h"

namespace pi = platform::imaging;

namespace {

// The table's columns must agree with each other: a wrong bit count, sample
// position or alpha kind would mislead every reader of the table at once.
TEST(PixelFormats, ColumnsAgree) {
  using L = pi::pixel_layout;
  for (const pi::pixel_format_info& f : pi::all_pixel_formats()) {
    SCOPED_TRACE(f.name);
    // Lookup must return this very entry; a second entry with the same GUID would resolve to the
    // other one.
    EXPECT_EQ(pi::find_pixel_format(*f.guid), &f) << "listed twice";
    switch (f.layout) {
      case L::indexed:
      case L::gray:
        EXPECT_EQ(f.channel_count, 1u);
        EXPECT_TRUE(f.bits_per_pixel == 1 || f.bits_per_pixel == 2 || f.bits_per_pixel == 4 ||
                    f.bits_per_pixel == 8 || (f.layout == L::gray && f.bits_per_pixel == 16));
        EXPECT_EQ(f.alpha, pi::alpha_kind::none);
        break;
      case L::bgr555:
      case L::bgr565:
      case L::bgra5551:
        EXPECT_EQ(f.bits_per_pixel, 16u);
        EXPECT_EQ(f.alpha != pi::alpha_kind::none, f.layout == L::bgra5551);
        break;
      case L::bytes:
      case L::words: {
        // Byte and word layouts store whole samples, so bits equal samples times 8 or 16. Colour
        // positions are distinct and in range. An alpha position exists exactly when alpha is not
        // none.
        EXPECT_EQ(f.bits_per_pixel, f.samples * (f.layout == L::bytes ? 8u : 16u));
        const int positions[] = {f.r, f.g, f.b};
        for (int p : positions) EXPECT_TRUE(p >= 0 && p < int(f.samples));
        EXPECT_TRUE(f.r != f.g && f.g != f.b && f.r != f.b);
        EXPECT_EQ(f.a >= 0, f.alpha != pi::alpha_kind::none);
        if (f.a >= 0) {
          EXPECT_TRUE(f.a < int(f.samples) && f.a != f.r && f.a != f.g && f.a != f.b);
        }
        break;
      }
      case L::fixed:
      case L::cmyk8:
      case L::cmyk16:
        EXPECT_EQ(f.bits_per_pixel, f.layout == L::cmyk8 ? 32u : 64u);
        EXPECT_EQ(f.channel_count, 4u);
        break;
    }
    if (f.layout != L::indexed && f.layout != L::gray && f.layout != L::cmyk8 && f.layout != L::cmyk16) {
      // Outside grey, indexed and CMYK, channel count is 3 without alpha and 4 with it.
      EXPECT_EQ(f.channel_count, f.alpha == pi::alpha_kind::none ? 3u : 4u);
    }
    // The member and the free function must classify indexed formats alike.
    EXPECT_EQ(f.indexed(), pi::is_indexed_format(*f.guid));
    // The scaler reads 8-bit samples, four to a pixel.
    if (f.scalable) {
      EXPECT_TRUE(f.layout == L::bytes && f.samples == 4);
    }
  }
}

TEST(PixelFormats, UnknownFormatsAreNull) {
  EXPECT_EQ(pi::find_pixel_format(GUID_WICPixelFormatDontCare), nullptr);
  EXPECT_EQ(pi::find_pixel_format(GUID_ContainerFormatPng), nullptr);
  GUID almost = GUID_WICPixelFormat32bppBGRA;
  // Flipping one bit of the last byte must miss, so lookup compares that byte too, not just a
  // prefix.
  almost.Data4[7] ^= 0x80;
  EXPECT_EQ(pi::find_pixel_format(almost), nullptr);
}

}  // namespace
