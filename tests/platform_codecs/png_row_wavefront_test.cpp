// Rows undone on several threads give the bytes of one thread, for every
// filter type, pixel size and row length (spans of a row, a short last
// span), even when each emitted row overwrites filtered rows above it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/codecs/png_row_wavefront.h"

namespace {

using platform::imaging::codec_detail::unfilter_rows;

// Filter bytes 0..4 in turn (or `bad_row` gets 5), then noise.
std::vector<std::uint8_t> filtered_rows(std::size_t row_bytes, std::uint32_t height, std::uint32_t bad_row) {
  std::vector<std::uint8_t> data(height * (row_bytes + 1));
  std::uint32_t seed = 99;
  for (std::size_t i = 0; i < data.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    data[i] = std::uint8_t(seed >> 16);
  }
  for (std::uint32_t y = 0; y < height; ++y) data[y * (row_bytes + 1)] = std::uint8_t(y == bad_row ? 5 : y % 5);
  return data;
}

// The undone rows one after another; `threads` > 1 scribbles over the
// filtered row two above each emitted row, as an in-place writer may.
bool undo(std::vector<std::uint8_t> data, std::size_t row_bytes, std::size_t bpp, std::uint32_t height,
          std::uint32_t threads, std::vector<std::uint8_t>& out) {
  out.assign(height * row_bytes, 0);
  return unfilter_rows(data.data(), row_bytes, bpp, height, threads, [&](std::uint32_t y, const std::uint8_t* row) {
    std::memcpy(out.data() + y * row_bytes, row, row_bytes);
    if (threads > 1 && y >= 2) std::memset(data.data() + (y - 2) * (row_bytes + 1), 0xEE, row_bytes + 1);
  });
}

TEST(PngRowWavefront, ManyThreadsGiveTheBytesOfOne) {
  const struct {
    std::size_t row_bytes, bpp;
  } cases[] = {{4 * 3001, 4}, {3 * 2900, 3}, {2 * 5000, 2}, {9001, 1}, {12, 4}, {1, 1}};
  for (const auto& c : cases) {
    const std::uint32_t height = 97;
    const std::vector<std::uint8_t> data = filtered_rows(c.row_bytes, height, height);
    std::vector<std::uint8_t> one, many;
    ASSERT_TRUE(undo(data, c.row_bytes, c.bpp, height, 1, one));
    for (const std::uint32_t threads : {2u, 5u}) {
      ASSERT_TRUE(undo(data, c.row_bytes, c.bpp, height, threads, many));
      EXPECT_TRUE(many == one) << c.row_bytes << " bytes of " << c.bpp << ", " << threads << " threads";
    }
  }
}

TEST(PngRowWavefront, UnknownFilterTypeFailsOnAnyThreadCount) {
  const std::size_t row_bytes = 4 * 2000;
  for (const std::uint32_t bad_row : {0u, 1u, 50u, 96u}) {
    const std::vector<std::uint8_t> data = filtered_rows(row_bytes, 97, bad_row);
    std::vector<std::uint8_t> out;
    for (const std::uint32_t threads : {1u, 4u})
      EXPECT_FALSE(undo(data, row_bytes, 4, 97, threads, out)) << "row " << bad_row << ", " << threads << " threads";
  }
}

}  // namespace
