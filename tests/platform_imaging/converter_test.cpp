/*
 * Tests the format converter against the library's own conversion table. It covers CanConvert for
 * every ordered pair of the listed formats, the refusals of Initialize and its once-only state,
 * conversion of a chosen rectangle to RGBA, and conversion over a clipper, which can only be read
 * through CopyPixels. CopyPixels works only after a successful Initialize. A refused Initialize
 * leaves the converter unbound, so a later Initialize can still succeed.
 */
#include <cstring>

#include "imaging/pixels/convert.h"
#include "imaging/pixels/pixel_formats.h"
#include "imaging_test_support.h"

namespace {

using namespace imaging_test;

class WicFormatConverter : public ImagingTest {};

// Includes DontCare next to real formats, so the pair loop also covers a GUID for which CanConvert
// must answer FALSE, as the DontCare-to-BGRA check below requires.
const GUID* const all_formats[] = {
    &GUID_WICPixelFormat1bppIndexed, &GUID_WICPixelFormat4bppIndexed, &GUID_WICPixelFormat8bppIndexed,
    &GUID_WICPixelFormat8bppGray,    &GUID_WICPixelFormat16bppBGR555, &GUID_WICPixelFormat16bppBGR565,
    &GUID_WICPixelFormat24bppBGR,    &GUID_WICPixelFormat24bppRGB,    &GUID_WICPixelFormat32bppBGR,
    &GUID_WICPixelFormat32bppBGRA,   &GUID_WICPixelFormat32bppPBGRA,  &GUID_WICPixelFormat32bppRGB,
    &GUID_WICPixelFormat32bppRGBA,   &GUID_WICPixelFormat32bppCMYK,   &GUID_WICPixelFormat64bppBGRAFixedPoint,
    &GUID_WICPixelFormatDontCare,
};

TEST_F(WicFormatConverter, CanConvertAnswersWhatConversionDoes) {
  ref<IWICFormatConverter> c;
  ASSERT_EQ(factory->CreateFormatConverter(c.put()), S_OK);
  for (const GUID* from : all_formats)
    for (const GUID* to : all_formats) {
      // Seeded with 2, which is neither TRUE nor FALSE, so an output that is never written fails
      // the comparison.
      BOOL can = 2;
      ASSERT_EQ(c->CanConvert(*from, *to, &can), S_OK);
      const bool known = platform::imaging::find_pixel_format(*from) && platform::imaging::find_pixel_format(*to);
      // Identity counts as convertible only when both formats are known. An unknown GUID paired
      // with itself must therefore give FALSE.
      const bool expected = known && (*from == *to || platform::imaging::can_convert(*from, *to));
      EXPECT_EQ(can, expected ? TRUE : FALSE);
    }
  BOOL can = FALSE;
  ASSERT_EQ(c->CanConvert(GUID_WICPixelFormat32bppBGRA, GUID_WICPixelFormat32bppRGBA, &can), S_OK);
  EXPECT_TRUE(can);
  ASSERT_EQ(c->CanConvert(GUID_WICPixelFormat24bppBGR, GUID_WICPixelFormat32bppBGRA, &can), S_OK);
  EXPECT_TRUE(can);
  ASSERT_EQ(c->CanConvert(GUID_WICPixelFormatDontCare, GUID_WICPixelFormat32bppBGRA, &can), S_OK);
  EXPECT_FALSE(can);
  EXPECT_EQ(c->CanConvert(GUID_WICPixelFormat24bppBGR, GUID_WICPixelFormat32bppBGRA, nullptr), E_INVALIDARG);
}

TEST_F(WicFormatConverter, InitializeRefusesWhatItCannotDo) {
  ref<IWICBitmap> b = pattern_bgra(2, 2);
  ref<IWICFormatConverter> c;
  ASSERT_EQ(factory->CreateFormatConverter(c.put()), S_OK);
  BOOL can = TRUE;
  ASSERT_EQ(c->CanConvert(GUID_WICPixelFormat32bppBGRA, GUID_WICPixelFormat8bppIndexed, &can), S_OK);
  // This refusal is checked only when CanConvert reports that BGRA to 8bppIndexed cannot be done,
  // so the two calls must agree.
  if (!can) {
    EXPECT_EQ(c->Initialize(b.get(), GUID_WICPixelFormat8bppIndexed, WICBitmapDitherTypeNone, nullptr, 0.0,
                            WICBitmapPaletteTypeCustom),
              make_hresult(0x88982F80u));
  }
  EXPECT_EQ(c->Initialize(b.get(), GUID_WICPixelFormatDontCare, WICBitmapDitherTypeNone, nullptr, 0.0,
                          WICBitmapPaletteTypeCustom),
            WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT);
  EXPECT_EQ(c->Initialize(nullptr, GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone, nullptr, 0.0,
                          WICBitmapPaletteTypeCustom),
            E_INVALIDARG);
  bytes buf(16);
  // Every Initialize above failed, so the converter is still unbound.
  EXPECT_EQ(c->CopyPixels(nullptr, 8, 16, buf.data()), WINCODEC_ERR_NOTINITIALIZED);
  // A refused Initialize leaves the converter usable.
  EXPECT_EQ(c->Initialize(b.get(), GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone, nullptr, 0.0,
                          WICBitmapPaletteTypeCustom),
            S_OK);
  EXPECT_EQ(c->Initialize(b.get(), GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone, nullptr, 0.0,
                          WICBitmapPaletteTypeCustom),
            WINCODEC_ERR_WRONGSTATE);
}

TEST_F(WicFormatConverter, ConvertsTheRequestedRectangle) {
  ref<IWICBitmap> b = pattern_bgra(5, 4);
  ref<IWICFormatConverter> c;
  ASSERT_EQ(factory->CreateFormatConverter(c.put()), S_OK);
  ASSERT_EQ(c->Initialize(b.get(), GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone, nullptr, 0.0,
                          WICBitmapPaletteTypeCustom),
            S_OK);
  EXPECT_EQ(format_of(c.get()), GUID_WICPixelFormat32bppRGBA);
  EXPECT_EQ(width_of(c.get()), 5u);
  // A 3x2 rectangle at (1, 2). 3 pixels times 4 bytes gives the stride of 12, and 2 rows give a
  // 24-byte buffer.
  WICRect r{1, 2, 3, 2};
  bytes buf(2 * 12);
  ASSERT_EQ(c->CopyPixels(&r, 12, UINT(buf.size()), buf.data()), S_OK);
  for (UINT y = 0; y < 2; ++y)
    for (UINT x = 0; x < 3; ++x) {
      // Read as a little-endian 32-bit value, B is bits 0-7, G is bits 8-15, R is bits 16-23 and A
      // is bits 24-31. RGBA output therefore swaps bytes 0 and 2 and keeps G and A in place.
      const std::uint32_t p = pattern_pixel(1 + x, 2 + y);  // B G R A in memory
      const BYTE* q = &buf[y * 12 + x * 4];
      EXPECT_EQ(q[0], BYTE(p >> 16));  // R first
      EXPECT_EQ(q[1], BYTE(p >> 8));
      EXPECT_EQ(q[2], BYTE(p));
      EXPECT_EQ(q[3], BYTE(p >> 24));
    }
  // x = 3 plus width 3 reaches 6, past the 5-pixel width.
  WICRect outside{3, 0, 3, 1};
  EXPECT_EQ(c->CopyPixels(&outside, 12, 12, buf.data()), E_INVALIDARG);
  // A stride of 11 is one byte short of 3 * 4 = 12. In the next check, the buffer is 23 bytes
  // where 24 are needed.
  EXPECT_EQ(c->CopyPixels(&r, 11, UINT(buf.size()), buf.data()), WINCODEC_ERR_INSUFFICIENTBUFFER);
  EXPECT_EQ(c->CopyPixels(&r, 12, UINT(buf.size()) - 1, buf.data()), WINCODEC_ERR_INSUFFICIENTBUFFER);
}

TEST_F(WicFormatConverter, PullsSourcesThatAreNotBitmaps) {
  // A converter over a clipper over a 24-bit bitmap: nothing lends memory.
  bytes pixels(6 * 3 * 3);
  // Values i * 7 wrap modulo 256, so nearly every byte differs from its neighbours and a wrong
  // offset shows.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = BYTE(i * 7);
  ref<IWICBitmap> b = bitmap(6, 3, GUID_WICPixelFormat24bppBGR, pixels, 18);
  ref<IWICBitmapClipper> clip;
  ASSERT_EQ(factory->CreateBitmapClipper(clip.put()), S_OK);
  WICRect r{1, 1, 4, 2};
  ASSERT_EQ(clip->Initialize(b.get(), &r), S_OK);
  ref<IWICFormatConverter> c;
  ASSERT_EQ(factory->CreateFormatConverter(c.put()), S_OK);
  ASSERT_EQ(c->Initialize(clip.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                          WICBitmapPaletteTypeCustom),
            S_OK);
  const bytes out = copy_all(c.get(), 32);
  // A 4x2 clip at 4 bytes per BGRA pixel gives 32 bytes.
  ASSERT_EQ(out.size(), 4u * 2 * 4);
  for (UINT y = 0; y < 2; ++y)
    for (UINT x = 0; x < 4; ++x)
      for (UINT k = 0; k < 3; ++k)
        EXPECT_EQ(out[(y * 4 + x) * 4 + k], pixels[(1 + y) * 18 + (1 + x) * 3 + k]) << x << "," << y;
  // The 24-bit source has no alpha, so the converter must fill it as fully opaque.
  EXPECT_EQ(out[3], 0xFF);
}

}  // namespace
