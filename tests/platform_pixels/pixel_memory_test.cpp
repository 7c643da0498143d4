// Pixel blocks come zeroed and of the size asked, whichever way their pages
// are faulted in: by this thread, or a slice by each core for big blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/pixels/pixel_buffer.h"

namespace pi = platform::imaging;

namespace {

TEST(PixelMemory, BlocksComeZeroedAtEverySize) {
  // Small, huge pages, and past the size every core helps with.
  for (const std::size_t n : {std::size_t{1000}, std::size_t{5} << 20, (std::size_t{65} << 20) + 12345}) {
    std::vector<std::uint8_t> bytes(64, 0xAB);  // an old block, too small
    pi::allocate_pixels(bytes, n);
    ASSERT_EQ(bytes.size(), n);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; })) << n;
  }
}

}  // namespace
