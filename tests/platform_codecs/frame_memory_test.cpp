// The codec core's frame memory: allocation refuses what it cannot size,
// growing never reserves past the frame.
#include <gtest/gtest.h>

#include "imaging/codecs/frame_memory.h"

namespace {

using namespace platform::imaging;

TEST(FrameMemory, AllocationSizesFromTheFormatTableOrRefuses) {
  pixel_buffer frame;
  EXPECT_EQ(codec_detail::allocate_frame(frame, 5, 3, GUID_WICPixelFormat4bppIndexed), S_OK);
  EXPECT_EQ(frame.stride, 3u);  // 5 pixels of 4 bits, whole bytes
  EXPECT_EQ(frame.pixels.size(), 9u);
  pixel_buffer unknown;
  EXPECT_EQ(codec_detail::allocate_frame(unknown, 5, 3, GUID_WICPixelFormatDontCare),
            WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT);
  EXPECT_EQ(codec_detail::allocate_frame(unknown, 0, 3, GUID_WICPixelFormat32bppBGRA), WINCODEC_ERR_BADHEADER);
  EXPECT_TRUE(unknown.pixels.empty());
}

TEST(FrameMemory, GrowingDoublesButNeverPastTheFrame) {
  std::vector<std::uint8_t> v;
  constexpr std::size_t total = 1000;
  for (std::size_t bytes = 10; bytes <= total; bytes += 10) {
    ASSERT_TRUE(codec_detail::grow_to(v, bytes, total));
    EXPECT_EQ(v.size(), bytes);
    EXPECT_LE(v.capacity(), total);
  }
  EXPECT_EQ(v.capacity(), total);
}

}  // namespace
