/*
 * Checks that the component info for each listed pixel format reports the same bits per pixel,
 * channel count and format GUID as the library's own table, looked up with find_pixel_format. Each
 * info comes from CreateComponentInfo and is then queried for IWICPixelFormatInfo. GUIDs that are
 * not in the table give COMPONENTNOTFOUND and leave the out pointer null.
 */
#include "imaging/pixels/pixel_formats.h"
#include "imaging_test_support.h"

namespace {

using namespace imaging_test;

class WicComponentInfo : public ImagingTest {};

TEST_F(WicComponentInfo, PixelFormatsGiveBitsAndChannels) {
  const GUID* formats[] = {&GUID_WICPixelFormat32bppBGRA, &GUID_WICPixelFormat24bppBGR,
                           &GUID_WICPixelFormat1bppIndexed, &GUID_WICPixelFormat8bppGray,
                           &GUID_WICPixelFormat64bppBGRAFixedPoint};
  for (const GUID* f : formats) {
    const platform::imaging::pixel_format_info* known = platform::imaging::find_pixel_format(*f);
    ASSERT_NE(known, nullptr);
    ref<IWICComponentInfo> info;
    ASSERT_EQ(factory->CreateComponentInfo(*f, info.put()), S_OK);
    // Seeded with WICDecoder, so an out parameter that is never written fails the WICPixelFormat
    // check.
    WICComponentType type = WICDecoder;
    ASSERT_EQ(info->GetComponentType(&type), S_OK);
    EXPECT_EQ(type, WICPixelFormat);
    ref<IWICPixelFormatInfo> pf;
    ASSERT_EQ(info->QueryInterface(IID_IWICPixelFormatInfo, reinterpret_cast<void**>(pf.put())), S_OK);
    UINT bits = 0, channels = 0;
    GUID back;
    ASSERT_EQ(pf->GetBitsPerPixel(&bits), S_OK);
    ASSERT_EQ(pf->GetChannelCount(&channels), S_OK);
    ASSERT_EQ(pf->GetFormatGUID(&back), S_OK);
    EXPECT_EQ(bits, known->bits_per_pixel);
    EXPECT_EQ(channels, known->channel_count);
    EXPECT_EQ(back, *f);
  }
  // A fixed literal as well, so the table and the component cannot agree on a wrong bit count for
  // 32bppBGRA.
  ref<IWICComponentInfo> info;
  ASSERT_EQ(factory->CreateComponentInfo(GUID_WICPixelFormat32bppBGRA, info.put()), S_OK);
  ref<IWICPixelFormatInfo> pf;
  ASSERT_EQ(info->QueryInterface(IID_IWICPixelFormatInfo, reinterpret_cast<void**>(pf.put())), S_OK);
  UINT bits = 0;
  ASSERT_EQ(pf->GetBitsPerPixel(&bits), S_OK);
  EXPECT_EQ(bits, 32u);
}

TEST_F(WicComponentInfo, UnknownComponentsAreNotFound) {
  ref<IWICComponentInfo> info;
  EXPECT_EQ(factory->CreateComponentInfo(GUID_WICPixelFormatDontCare, info.put()), WINCODEC_ERR_COMPONENTNOTFOUND);
  EXPECT_EQ(factory->CreateComponentInfo(IID_IWICBitmap, info.put()), WINCODEC_ERR_COMPONENTNOTFOUND);
  // Both failed calls leave the out pointer null.
  EXPECT_FALSE(info);
}

}  // namespace
