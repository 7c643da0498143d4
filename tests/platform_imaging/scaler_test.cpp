/*
 * Checks bitmap scalers against scale_hq_cubic: expected_scale runs that filter on the pattern's
 * pixels, and the tests compare the scaler's output, whole or in parts, against it. Other tests
 * cover Initialize's argument and state rules and the output format chosen by scaled_format. They
 * also cover a scaler reading from another scaler. The last two check create_scaled_bitmaps: built
 * in one call, each bitmap must match a bitmap made from its scaler alone, and a failed call must
 * hand back no bitmaps.
 */
#include <cstring>

#include "imaging/pixels/pixel_buffer.h"
#include "imaging/pixels/scale.h"
#include "imaging_test_support.h"

namespace {

using namespace imaging_test;
using platform::imaging::pixel_view;

class WicScaler : public ImagingTest {
 protected:
  // What the pixels engineer's filter gives for the pattern image.
  bytes expected_scale(UINT src_w, UINT src_h, UINT w, UINT h) {
    ref<IWICBitmap> b = pattern_bgra(src_w, src_h);
    const bytes src = copy_all(b.get(), 32);
    pixel_view view;
    view.width = src_w;
    view.height = src_h;
    view.format = GUID_WICPixelFormat32bppBGRA;
    // The stride matches copy_all's tight rows; the output is also tight, w*4 bytes per row.
    view.stride = src_w * 4;
    view.pixels = src.data();
    bytes out(std::size_t(w) * h * 4);
    EXPECT_EQ(platform::imaging::scale_hq_cubic(view, w, h, out.data(), w * 4), S_OK);
    return out;
  }
};

TEST_F(WicScaler, InitializeChecksItsArguments) {
  ref<IWICBitmap> b = pattern_bgra(4, 4);
  ref<IWICBitmapScaler> s;
  ASSERT_EQ(factory->CreateBitmapScaler(s.put()), S_OK);
  // Zero width, zero height and a null source are each refused, and the GetSize result below shows
  // none of them left the scaler initialized.
  EXPECT_EQ(s->Initialize(b.get(), 0, 4, WICBitmapInterpolationModeHighQualityCubic), E_INVALIDARG);
  EXPECT_EQ(s->Initialize(b.get(), 4, 0, WICBitmapInterpolationModeHighQualityCubic), E_INVALIDARG);
  EXPECT_EQ(s->Initialize(nullptr, 4, 4, WICBitmapInterpolationModeHighQualityCubic), E_INVALIDARG);
  UINT w, h;
  EXPECT_EQ(s->GetSize(&w, &h), WINCODEC_ERR_NOTINITIALIZED);
  ASSERT_EQ(s->Initialize(b.get(), 8, 2, WICBitmapInterpolationModeHighQualityCubic), S_OK);
  // A second Initialize is refused with WRONGSTATE even when its arguments match the first.
  EXPECT_EQ(s->Initialize(b.get(), 8, 2, WICBitmapInterpolationModeHighQualityCubic), WINCODEC_ERR_WRONGSTATE);
  ASSERT_EQ(s->GetSize(&w, &h), S_OK);
  EXPECT_EQ(w, 8u);
  EXPECT_EQ(h, 2u);
}

TEST_F(WicScaler, WholeImageIsTheFilterOutput) {
  ref<IWICBitmap> b = pattern_bgra(7, 5);
  ref<IWICBitmapScaler> s;
  ASSERT_EQ(factory->CreateBitmapScaler(s.put()), S_OK);
  ASSERT_EQ(s->Initialize(b.get(), 16, 3, WICBitmapInterpolationModeHighQualityCubic), S_OK);
  // The output format is whatever scaled_format maps BGRA to, not fixed here.
  EXPECT_EQ(format_of(s.get()), platform::imaging::scaled_format(GUID_WICPixelFormat32bppBGRA));
  const bytes whole = copy_all(s.get(), 32);
  EXPECT_EQ(whole, expected_scale(7, 5, 16, 3));

  // A part is the same part of the whole.
  WICRect r{5, 1, 6, 2};
  bytes part(6 * 4 * 2);
  ASSERT_EQ(s->CopyPixels(&r, 24, UINT(part.size()), part.data()), S_OK);
  for (UINT y = 0; y < 2; ++y)
    EXPECT_EQ(0, std::memcmp(&part[y * 24], &whole[((1 + y) * 16 + 5) * 4], 24)) << y;
  // x 10 with width 7 ends at 17, past the width of 16.
  WICRect outside{10, 0, 7, 1};
  EXPECT_EQ(s->CopyPixels(&outside, 28, 28, part.data()), E_INVALIDARG);
  // A stride of 63 is shorter than one 64-byte row, so the buffer is refused even though its
  // length covers three rows.
  EXPECT_EQ(s->CopyPixels(nullptr, 63, 64 * 3, part.data()), WINCODEC_ERR_INSUFFICIENTBUFFER);
}

TEST_F(WicScaler, OtherFormatsAreScaledInTheScaledFormat) {
  // 24-bit pixels equal to the pattern's colors, as the pattern is opaque.
  const UINT w = 6, h = 4;
  bytes pixels(w * h * 3);
  for (UINT y = 0; y < h; ++y)
    for (UINT x = 0; x < w; ++x) {
      const std::uint32_t p = pattern_pixel(x, y);
      // Only the low three bytes (B, G, R) are copied; the dropped byte is the constant 0xFF
      // alpha.
      std::memcpy(&pixels[(y * w + x) * 3], &p, 3);
    }
  ref<IWICBitmap> b = bitmap(w, h, GUID_WICPixelFormat24bppBGR, pixels, w * 3);
  ref<IWICBitmapScaler> s;
  ASSERT_EQ(factory->CreateBitmapScaler(s.put()), S_OK);
  ASSERT_EQ(s->Initialize(b.get(), 3, 9, WICBitmapInterpolationModeHighQualityCubic), S_OK);
  const GUID out = platform::imaging::scaled_format(GUID_WICPixelFormat24bppBGR);
  EXPECT_EQ(format_of(s.get()), out);
  // The filter comparison only applies when scaled_format gives BGRA for 24-bit input.
  if (out == GUID_WICPixelFormat32bppBGRA) {
    EXPECT_EQ(copy_all(s.get(), 32), expected_scale(w, h, 3, 9));
  }

  // Scaling a scaler pulls the inner one through CopyPixels.
  ref<IWICBitmapScaler> outer;
  ASSERT_EQ(factory->CreateBitmapScaler(outer.put()), S_OK);
  ASSERT_EQ(outer->Initialize(s.get(), 5, 5, WICBitmapInterpolationModeHighQualityCubic), S_OK);
  ref<IWICBitmap> result;
  // Building a bitmap from the outer scaler makes it read the inner scaler, which has no bitmap of
  // its own.
  ASSERT_EQ(factory->CreateBitmapFromSource(outer.get(), WICBitmapCacheOnLoad, result.put()), S_OK);
  EXPECT_EQ(width_of(result.get()), 5u);
  EXPECT_EQ(height_of(result.get()), 5u);
}

TEST_F(WicScaler, BitmapsOfScalersAtOnceEqualEachMadeAlone) {
  // Copies share the original's pixels (and one pass over them); another
  // image of the same pattern, a 24-bit image (converted first) and a
  // clipper (no pixels of its own) take their own ways.
  ref<IWICBitmap> original = pattern_bgra(40, 30);
  // The resolution is set before copying so the copies carry it, and each result's resolution is
  // compared below.
  ASSERT_EQ(original->SetResolution(72.0, 144.0), S_OK);
  ref<IWICBitmap> copy1, copy2;
  ASSERT_EQ(factory->CreateBitmapFromSource(original.get(), WICBitmapCacheOnLoad, copy1.put()), S_OK);
  ASSERT_EQ(factory->CreateBitmapFromSource(original.get(), WICBitmapCacheOnLoad, copy2.put()), S_OK);
  ref<IWICBitmap> other = pattern_bgra(40, 30);
  ref<IWICBitmap> rgb = bitmap(6, 4, GUID_WICPixelFormat24bppBGR, bytes(6 * 4 * 3, 0x5A), 6 * 3);
  ref<IWICBitmapClipper> clipper;
  ASSERT_EQ(factory->CreateBitmapClipper(clipper.put()), S_OK);
  const WICRect part{3, 2, 20, 20};
  ASSERT_EQ(clipper->Initialize(original.get(), &part), S_OK);
  const struct {
    IWICBitmapSource* source;
    UINT width, height;
  } jobs[] = {{original.get(), 10, 8}, {copy1.get(), 5, 5},  {copy2.get(), 40, 30}, {other.get(), 7, 3},
              {rgb.get(), 6, 6},       {copy1.get(), 80, 61}, {clipper.get(), 4, 4}, {copy2.get(), 10, 8}};
  std::vector<ref<IWICBitmapScaler>> scalers(std::size(jobs));
  std::vector<IWICBitmapScaler*> raw;
  for (std::size_t i = 0; i < std::size(jobs); ++i) {
    ASSERT_EQ(factory->CreateBitmapScaler(scalers[i].put()), S_OK);
    ASSERT_EQ(scalers[i]->Initialize(jobs[i].source, jobs[i].width, jobs[i].height,
                                     WICBitmapInterpolationModeHighQualityCubic),
              S_OK);
    raw.push_back(scalers[i].get());
  }
  std::vector<IWICBitmap*> made(raw.size(), nullptr);
  ASSERT_EQ(platform::create_scaled_bitmaps(UINT(raw.size()), raw.data(), made.data()), S_OK);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    SCOPED_TRACE(i);
    ref<IWICBitmap> together;
    *together.put() = made[i];
    ref<IWICBitmap> alone;
    ASSERT_EQ(factory->CreateBitmapFromSource(raw[i], WICBitmapCacheOnLoad, alone.put()), S_OK);
    EXPECT_EQ(width_of(together.get()), jobs[i].width);
    EXPECT_EQ(height_of(together.get()), jobs[i].height);
    EXPECT_EQ(format_of(together.get()), format_of(alone.get()));
    double dpi[4] = {};
    ASSERT_EQ(together->GetResolution(&dpi[0], &dpi[1]), S_OK);
    ASSERT_EQ(alone->GetResolution(&dpi[2], &dpi[3]), S_OK);
    EXPECT_EQ(dpi[0], dpi[2]);
    EXPECT_EQ(dpi[1], dpi[3]);
    EXPECT_EQ(copy_all(together.get(), 32), copy_all(alone.get(), 32));
  }
}

TEST_F(WicScaler, BitmapsOfScalersAtOnceFailAsAWhole) {
  ref<IWICBitmap> b = pattern_bgra(8, 8);
  ref<IWICBitmapScaler> ready, unready;
  ASSERT_EQ(factory->CreateBitmapScaler(ready.put()), S_OK);
  ASSERT_EQ(factory->CreateBitmapScaler(unready.put()), S_OK);
  ASSERT_EQ(ready->Initialize(b.get(), 4, 4, WICBitmapInterpolationModeHighQualityCubic), S_OK);
  const struct {
    IWICBitmapScaler* second;
    HRESULT want;
  } cases[] = {{nullptr, E_INVALIDARG}, {unready.get(), WINCODEC_ERR_NOTINITIALIZED}};
  for (const auto& c : cases) {
    IWICBitmapScaler* const scalers[] = {ready.get(), c.second, ready.get()};
    IWICBitmap* made[3] = {};
    EXPECT_EQ(platform::create_scaled_bitmaps(3, scalers, made), c.want);
    // Failure leaves every slot null, including those of the ready scalers.
    for (IWICBitmap* m : made) EXPECT_EQ(m, nullptr);
  }
  // A count of zero with null arrays succeeds.
  EXPECT_EQ(platform::create_scaled_bitmaps(0, nullptr, nullptr), S_OK);
}

}  // namespace
