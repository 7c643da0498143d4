// GUID values and parsing, VARIANT and task memory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/com.h"
#include "platform/imaging.h"
#include "platform/shell.h"

namespace {

// parse_guid takes only the 38-character braced form and accepts hex digits of either case, as the
// mixed-case first string shows. On any rejection it leaves the output GUID unchanged, which is
// checked against the last good parse.
TEST(ComParseGuid, AcceptsTheBracedFormOnly) {
  GUID g{};
  ASSERT_TRUE(parse_guid("{EC5EC8A9-C395-4314-9c77-54d7a935ff70}", g));
  EXPECT_EQ(g, IID_IWICImagingFactory);
  ASSERT_TRUE(parse_guid("{E8EDA601-3D48-431A-AB44-69059BE88BBE}", g));
  EXPECT_EQ(g, IID_IWICPixelFormatInfo);

  const GUID before = g;
  // The hyphen-moved case and the leading-space case both keep the valid 38-character length, so
  // only the layout check can catch them.
  for (const char* bad : {"", "EC5EC8A9-C395-4314-9C77-54D7A935FF70", "{EC5EC8A9-C395-4314-9C77-54D7A935FF70",
                          "{EC5EC8A9-C395-4314-9C77-54D7A935FF7G}", "{EC5EC8A9C395-4314-9C77-54D7A935FF700}",
                          "{EC5EC8A9-C395-4314-9C77-54D7A935FF70}x", "{ EC5EC8A-C395-4314-9C77-54D7A935FF70}"}) {
    EXPECT_FALSE(parse_guid(bad, g)) << bad;
    EXPECT_EQ(g, before) << bad;
  }
  EXPECT_FALSE(parse_guid(nullptr, g));
}

// Compares every pair of identifiers, so any duplicate is reported with both indices. The
// factory's two CLSID names must be one value, and uuid_of must return the address of the named
// constant itself.
TEST(ComGuids, ImagingIdentifiersAreDistinct) {
  const std::vector<const GUID*> all = {
      &IID_IUnknown, &IID_ISequentialStream, &IID_IStream, &IID_IPropertyBag2, &IID_IWICPalette,
      &IID_IWICBitmapSource, &IID_IWICBitmapLock, &IID_IWICBitmap, &IID_IWICFormatConverter,
      &IID_IWICBitmapScaler, &IID_IWICBitmapClipper, &IID_IWICBitmapFrameDecode, &IID_IWICBitmapDecoder,
      &IID_IWICBitmapFrameEncode, &IID_IWICBitmapEncoder, &IID_IWICComponentInfo, &IID_IWICPixelFormatInfo,
      &IID_IWICImagingFactory, &CLSID_WICImagingFactory, &GUID_ContainerFormatBmp, &GUID_ContainerFormatPng,
      &GUID_ContainerFormatIco, &GUID_ContainerFormatJpeg, &GUID_ContainerFormatTiff, &GUID_ContainerFormatGif,
      &GUID_WICPixelFormatDontCare, &GUID_WICPixelFormat1bppIndexed, &GUID_WICPixelFormat2bppIndexed,
      &GUID_WICPixelFormat4bppIndexed, &GUID_WICPixelFormat8bppIndexed, &GUID_WICPixelFormatBlackWhite,
      &GUID_WICPixelFormat2bppGray, &GUID_WICPixelFormat4bppGray, &GUID_WICPixelFormat8bppGray,
      &GUID_WICPixelFormat16bppGray, &GUID_WICPixelFormat16bppBGR555, &GUID_WICPixelFormat16bppBGR565,
      &GUID_WICPixelFormat16bppBGRA5551, &GUID_WICPixelFormat24bppBGR, &GUID_WICPixelFormat24bppRGB,
      &GUID_WICPixelFormat32bppBGR, &GUID_WICPixelFormat32bppBGRA, &GUID_WICPixelFormat32bppPBGRA,
      &GUID_WICPixelFormat32bppRGB, &GUID_WICPixelFormat32bppRGBA, &GUID_WICPixelFormat32bppPRGBA,
      &GUID_WICPixelFormat48bppRGB, &GUID_WICPixelFormat48bppBGR, &GUID_WICPixelFormat64bppRGBA,
      &GUID_WICPixelFormat64bppBGRA, &GUID_WICPixelFormat64bppPRGBA, &GUID_WICPixelFormat64bppBGRAFixedPoint,
      &GUID_WICPixelFormat32bppCMYK, &GUID_WICPixelFormat64bppCMYK};
  for (std::size_t i = 0; i < all.size(); ++i)
    for (std::size_t j = i + 1; j < all.size(); ++j) EXPECT_NE(*all[i], *all[j]) << i << " vs " << j;
  EXPECT_EQ(CLSID_WICImagingFactory, CLSID_WICImagingFactory1);
  EXPECT_EQ(&uuid_of<IWICBitmap>(), &IID_IWICBitmap);
}

TEST(ComVariant, InitAndClear) {
  VARIANT v;
  // Filling v with 0xAB bytes first shows that VariantInit sets vt regardless of leftover
  // contents.
  std::memset(&v, 0xAB, sizeof v);
  VariantInit(&v);
  EXPECT_EQ(v.vt, VT_EMPTY);

  v.vt = VT_R4;
  v.fltVal = 0.5f;
  // Clearing a plain float only has to reset vt to VT_EMPTY.
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);

  // A string variant owns task memory and gives it back on clear.
  v.vt = VT_BSTR;
  v.bstrVal = static_cast<wchar_t*>(CoTaskMemAlloc(4 * sizeof(wchar_t)));
  ASSERT_NE(v.bstrVal, nullptr);
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);

  v.vt = 0x4011;  // an array type this layer does not have
  // An unsupported vt must make VariantClear fail instead of succeeding silently, and a null
  // VARIANT is an argument error.
  EXPECT_NE(VariantClear(&v), S_OK);
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(ComTaskMemory, AllocatesAndFrees) {
  // A zero-size request must still return a non-null block, and freeing null is accepted. The 1
  // MiB block has its last byte written to show that the whole size is usable.
  void* p = CoTaskMemAlloc(0);
  EXPECT_NE(p, nullptr);
  CoTaskMemFree(p);
  CoTaskMemFree(nullptr);
  auto* big = static_cast<unsigned char*>(CoTaskMemAlloc(1 << 20));
  ASSERT_NE(big, nullptr);
  big[(1 << 20) - 1] = 1;
  CoTaskMemFree(big);
}

}  // namespace
