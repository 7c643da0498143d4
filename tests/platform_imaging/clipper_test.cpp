/*
 * Tests the clipper, which shows one rectangle of a source as an image of its own. The source is a
 * 10x8 pattern. Initialize checks the rectangle against that source, and from then on size, format
 * and CopyPixels are all relative to the clip. The order of calls is fixed: CreateBitmapClipper,
 * then Initialize exactly once, then reads. A second Initialize gives WRONGSTATE, and a read
 * before Initialize gives NOTINITIALIZED.
 */
#include <cstring>

#include "imaging_test_support.h"

namespace {

using namespace imaging_test;

class WicClipper : public ImagingTest {};

TEST_F(WicClipper, RefusesRectanglesOutsideTheImage) {
  ref<IWICBitmap> b = pattern_bgra(10, 8);
  // Each rectangle fails on one edge of the 10x8 image. For example, {9, 0, 2, 1} ends at column
  // 11, and zero or negative sizes are refused as well as overflowing ones.
  const WICRect bad[] = {
      {0, 0, 11, 8}, {0, 0, 10, 9}, {-1, 0, 5, 5}, {0, -1, 5, 5}, {9, 0, 2, 1},
      {0, 0, 0, 8},  {0, 0, 10, 0}, {0, 0, -3, 2},
      // A left edge of 0x80000000 or more arrives clamped to 2147483647.
      {0x7FFFFFFF, 0, 1, 1}, {0, 0x7FFFFFFF, 1, 1}, {1, 1, 0x7FFFFFFF, 1},
  };
  for (const WICRect& r : bad) {
    // A fresh clipper per case, so no earlier refusal can leave state that affects the next one.
    ref<IWICBitmapClipper> c;
    ASSERT_EQ(factory->CreateBitmapClipper(c.put()), S_OK);
    EXPECT_EQ(c->Initialize(b.get(), &r), make_hresult(0x80070057u))
        << r.X << "," << r.Y << " " << r.Width << "x" << r.Height;
  }
  ref<IWICBitmapClipper> c;
  ASSERT_EQ(factory->CreateBitmapClipper(c.put()), S_OK);
  EXPECT_EQ(c->Initialize(b.get(), nullptr), E_INVALIDARG);
  // The refused Initialize leaves the source bitmap untouched.
  EXPECT_EQ(width_of(b.get()), 10u);
  UINT w, h;
  EXPECT_EQ(c->GetSize(&w, &h), WINCODEC_ERR_NOTINITIALIZED);
}

TEST_F(WicClipper, GivesTheRectangleAndReadsRelativeToIt) {
  ref<IWICBitmap> b = pattern_bgra(10, 8);
  ref<IWICBitmapClipper> c;
  ASSERT_EQ(factory->CreateBitmapClipper(c.put()), S_OK);
  WICRect r{3, 2, 5, 4};
  ASSERT_EQ(c->Initialize(b.get(), &r), S_OK);
  // A second Initialize is refused even with the same source and rectangle.
  EXPECT_EQ(c->Initialize(b.get(), &r), WINCODEC_ERR_WRONGSTATE);
  EXPECT_EQ(width_of(c.get()), 5u);
  EXPECT_EQ(height_of(c.get()), 4u);
  EXPECT_EQ(format_of(c.get()), GUID_WICPixelFormat32bppBGRA);

  const bytes all = copy_all(c.get(), 32);
  for (UINT y = 0; y < 4; ++y)
    for (UINT x = 0; x < 5; ++x) {
      std::uint32_t p;
      std::memcpy(&p, &all[(y * 5 + x) * 4], 4);
      EXPECT_EQ(p, pattern_pixel(3 + x, 2 + y));
    }

  // Clip-relative (4, 3) lies at source (3 + 4, 2 + 3) = (7, 5).
  WICRect inner{4, 3, 1, 1};
  std::uint32_t p = 0;
  ASSERT_EQ(c->CopyPixels(&inner, 4, 4, reinterpret_cast<BYTE*>(&p)), S_OK);
  EXPECT_EQ(p, pattern_pixel(7, 5));
  // Inside the image but outside the clip.
  WICRect outside{5, 0, 1, 1};
  // x = 5 plus width 1 reaches 6, past the clip's width of 5, although it is well inside the
  // 10-wide source.
  EXPECT_EQ(c->CopyPixels(&outside, 4, 4, reinterpret_cast<BYTE*>(&p)), E_INVALIDARG);

  // A bitmap made from the clipper is the clip alone.
  ref<IWICBitmap> cut;
  ASSERT_EQ(factory->CreateBitmapFromSource(c.get(), WICBitmapCacheOnLoad, cut.put()), S_OK);
  EXPECT_EQ(copy_all(cut.get(), 32), all);
}

}  // namespace
