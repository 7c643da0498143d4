#include <gtest/gtest.h>

#include "tavrenso/icon/image_operations.h"

namespace {

struct aspect_case {
  std::int32_t width, height;
  std::uint32_t w0, h0;
  std::uint32_t fit_width, fit_height;
};

void PrintTo(const aspect_case& c, std::ostream* os) {
  *os << c.w0 << "x" << c.h0 << " into " << c.width << "x" << c.height;
}

class KeepAspect : public ::testing::TestWithParam<aspect_case> {};

TEST_P(KeepAspect, FitsInsideTheRequest) {
  const aspect_case& c = GetParam();
  const auto fit = tavrenso::keep_aspect_size(c.width, c.height, c.w0, c.h0);
  EXPECT_EQ(fit.first, c.fit_width);
  EXPECT_EQ(fit.second, c.fit_height);
}

constexpr std::int32_t big = 2147483647;

INSTANTIATE_TEST_SUITE_P(
    Table, KeepAspect,
    ::testing::Values(aspect_case{32, 32, 200, 100, 32, 16}, aspect_case{32, 32, 100, 200, 16, 32},
                      aspect_case{32, 32, 300, 200, 32, 21}, aspect_case{64, 32, 200, 100, 64, 32},
                      // A side of 0 makes the other 0 too: the scale then does nothing.
                      aspect_case{0, 32, 200, 100, 0, 0}, aspect_case{32, 0, 200, 100, 0, 0},
                      aspect_case{16, 16, 0, 0, 16, 16},
                      // Negative requests and sides count as 2147483647; the
                      // products need more than 32 bits.
                      aspect_case{-1, -1, 64, 48, big, 1610612735}, aspect_case{-1, 1, 64, 48, 1, 1},
                      // A side that rounds to 0 stays 1: a thin image still scales.
                      aspect_case{1, -1, 64, 48, 1, 1}, aspect_case{16, 16, 1, 5000, 1, 16},
                      aspect_case{16, 16, 5000, 1, 16, 1}, aspect_case{big, big, big, 1, big, 1},
                      aspect_case{big, big, 1, big, 1, big}, aspect_case{100, 100, 0x80000000u, 0x80000000u, 100, 100},
                      aspect_case{big, 3, 0xFFFFFFFFu, 2, big, 2}));

}  // namespace
