/*
 * Tests of the BMP decoder that check the pixel format, size, palette, resolution and pixels
 * decoded from fixture files. A parameterised suite compares common layouts against Pillow through
 * to_rgba8 and pillow_frames. Cases Pillow cannot serve as a reference, such as unusual bit fields
 * and RLE delta moves, are checked against expected values computed or written out in the test.
 * Every test goes through decode_bmp, which opens a file by content sniffing and decodes its only
 * frame.
 */
#include "codec_test_support.h"

namespace codec_test {
namespace {

using namespace platform::imaging;

struct bmp_case {
  const char* file;
  const GUID* format;
  std::uint32_t width;
  std::uint32_t height;
};

// Makes gtest name a failing case by its file instead of dumping the struct's bytes.
void PrintTo(const bmp_case& c, std::ostream* os) { *os << c.file; }

pixel_buffer decode_bmp(const std::string& file) {
  std::unique_ptr<image_decoder> dec;
  pixel_buffer f;
  // EXPECT rather than ASSERT lets decode_bmp return an empty buffer when no decoder is found; the
  // caller's own checks then fail on the empty buffer.
  EXPECT_EQ(open_by_content(fixture(file), dec), S_OK) << file;
  if (!dec) return f;
  EXPECT_EQ(dec->container_format(), GUID_ContainerFormatBmp);
  EXPECT_EQ(dec->frame_count(), 1u);
  EXPECT_EQ(dec->decode_frame(0, f), S_OK) << file;
  return f;
}

class BmpMatchesPillow : public ::testing::TestWithParam<bmp_case> {};

TEST_P(BmpMatchesPillow, FormatSizeAndPixels) {
  const bmp_case& c = GetParam();
  const pixel_buffer f = decode_bmp(c.file);
  EXPECT_EQ(format_name(f.format), format_name(*c.format));
  EXPECT_EQ(f.width, c.width);
  EXPECT_EQ(f.height, c.height);
  // Checks the buffer covers every row before to_rgba8 reads row y at offset y * stride.
  ASSERT_GE(f.pixels.size(), f.stride * f.height);
  const auto pil = pillow_frames(fixture_path(c.file));
  ASSERT_EQ(pil.size(), 1u);
  EXPECT_EQ(to_rgba8(f), pil[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, BmpMatchesPillow,
    ::testing::Values(bmp_case{"bmp_1.bmp", &GUID_WICPixelFormat1bppIndexed, 7, 5},
                      bmp_case{"bmp_4.bmp", &GUID_WICPixelFormat4bppIndexed, 7, 5},
                      bmp_case{"bmp_8.bmp", &GUID_WICPixelFormat8bppIndexed, 7, 5},
                      bmp_case{"bmp_8_clrused.bmp", &GUID_WICPixelFormat8bppIndexed, 7, 5},
                      bmp_case{"bmp_8_topdown.bmp", &GUID_WICPixelFormat8bppIndexed, 7, 5},
                      bmp_case{"bmp_core_1.bmp", &GUID_WICPixelFormat1bppIndexed, 7, 5},
                      bmp_case{"bmp_core_4.bmp", &GUID_WICPixelFormat4bppIndexed, 7, 5},
                      bmp_case{"bmp_core_8.bmp", &GUID_WICPixelFormat8bppIndexed, 7, 5},
                      bmp_case{"bmp_core_24.bmp", &GUID_WICPixelFormat24bppBGR, 7, 5},
                      bmp_case{"bmp_16_555.bmp", &GUID_WICPixelFormat16bppBGR555, 7, 5},
                      bmp_case{"bmp_16_555_bitfields.bmp", &GUID_WICPixelFormat16bppBGR555, 7, 5},
                      bmp_case{"bmp_16_565.bmp", &GUID_WICPixelFormat16bppBGR565, 7, 5},
                      bmp_case{"bmp_24.bmp", &GUID_WICPixelFormat24bppBGR, 7, 5},
                      bmp_case{"bmp_24_topdown.bmp", &GUID_WICPixelFormat24bppBGR, 7, 5},
                      bmp_case{"bmp_32.bmp", &GUID_WICPixelFormat32bppBGR, 7, 5},
                      bmp_case{"bmp_32_bitfields.bmp", &GUID_WICPixelFormat32bppBGR, 7, 5},
                      bmp_case{"bmp_32_v4_alpha.bmp", &GUID_WICPixelFormat32bppBGRA, 7, 5},
                      bmp_case{"bmp_32_v5_alpha.bmp", &GUID_WICPixelFormat32bppBGRA, 7, 5},
                      bmp_case{"bmp_32_v5_rgba.bmp", &GUID_WICPixelFormat32bppBGRA, 7, 5},
                      bmp_case{"bmp_rle8.bmp", &GUID_WICPixelFormat8bppIndexed, 8, 3},
                      bmp_case{"bmp_rle4.bmp", &GUID_WICPixelFormat4bppIndexed, 10, 2},
                      bmp_case{"bmp_pillow_8.bmp", &GUID_WICPixelFormat8bppIndexed, 6, 4},
                      bmp_case{"bmp_pillow_24.bmp", &GUID_WICPixelFormat24bppBGR, 6, 4},
                      bmp_case{"bmp_convert_rle8.bmp", &GUID_WICPixelFormat8bppIndexed, 6, 4}));

// Bit fields Pillow refuses: each channel scaled to 8 bits by value * 255 / max.
TEST(BmpDecoder, UncommonBitFieldsExpandToBgra) {
  // masks lists the red, green, blue and alpha masks in that order; bits is the stored pixel size.
  struct field_case {
    const char* file;
    std::uint32_t masks[4];
    int bits;
  };
  const field_case cases[] = {
      {"bmp_16_4444.bmp", {0x0F00, 0x00F0, 0x000F, 0xF000}, 16},
      {"bmp_32_101010.bmp", {0x3FF00000, 0xFFC00, 0x3FF, 0}, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const pixel_buffer f = decode_bmp(c.file);
    ASSERT_EQ(format_name(f.format), "32bppBGRA");
    for (std::uint32_t y = 0; y < f.height; ++y) {
      for (std::uint32_t x = 0; x < f.width; ++x) {
        // The recipe's stored pixel for (x, y).
        std::uint32_t px = sample(x, y, 0, 16);
        if (c.bits == 32) {
          // For 32-bit pixels the stored word is built from four 8-bit samples, placed from the
          // top byte down.
          px = sample(x, y, 3, 8) << 24 | sample(x, y, 0, 8) << 16 | sample(x, y, 1, 8) << 8 | sample(x, y, 2, 8);
        }
        auto scaled = [&](std::uint32_t mask, std::uint32_t absent) -> std::uint32_t {
          if (!mask) return absent;
          unsigned shift = 0;
          while (!((mask >> shift) & 1)) ++shift;
          const std::uint64_t max = mask >> shift, v = (px & mask) >> shift;
          // Rounds to nearest. For mask 0x0F00, shift is 8 and max is 15; a field value of 7 gives
          // (1785 + 7) / 15 = 119.
          return static_cast<std::uint32_t>((v * 255 + max / 2) / max);
        };
        const std::uint8_t* p = f.pixels.data() + y * f.stride + 4 * x;
        // The output is BGRA, so byte 0 uses the blue mask and byte 2 the red mask. An absent
        // alpha mask, as in the 10-10-10 case, means an opaque 255.
        EXPECT_EQ(p[0], scaled(c.masks[2], 0));
        EXPECT_EQ(p[1], scaled(c.masks[1], 0));
        EXPECT_EQ(p[2], scaled(c.masks[0], 0));
        EXPECT_EQ(p[3], scaled(c.masks[3], 255));
      }
    }
  }
}

// Pillow mishandles delta moves, so the expected indices are spelled out.
TEST(BmpDecoder, RleDeltaAbsoluteRunsAndUnsetPixels) {
  struct rle_case {
    const char* file;
    const GUID* format;
    std::vector<std::vector<int>> rows;  // top row first
  };
  const rle_case cases[] = {
      {"bmp_rle8_delta.bmp",
       &GUID_WICPixelFormat8bppIndexed,
       {{0, 0, 0, 9, 0, 0}, {0, 7, 7, 0, 0, 0}, {5, 5, 1, 2, 3, 0}}},
      {"bmp_rle4_delta.bmp", &GUID_WICPixelFormat4bppIndexed, {{0, 0, 4, 5, 4}, {1, 2, 3, 15, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const pixel_buffer f = decode_bmp(c.file);
    ASSERT_EQ(format_name(f.format), format_name(*c.format));
    ASSERT_EQ(f.height, c.rows.size());
    ASSERT_EQ(f.width, c.rows[0].size());
    const int bits = *c.format == GUID_WICPixelFormat8bppIndexed ? 8 : 4;
    for (std::uint32_t y = 0; y < f.height; ++y) {
      for (std::uint32_t x = 0; x < f.width; ++x) {
        // For 4-bit pixels x * 4 / 8 picks byte x / 2; within that byte an even x uses the high
        // nibble and an odd x the low nibble.
        const std::uint8_t byte = f.pixels[y * f.stride + x * bits / 8];
        const int index = bits == 8 ? byte : (x & 1 ? byte & 15 : byte >> 4);
        EXPECT_EQ(index, c.rows[y][x]) << x << "," << y;
      }
    }
    // Index 9 is used when it fits the palette and wraps otherwise, so the check still works with
    // a short palette.
    EXPECT_EQ(f.palette[9 % f.palette.size()], colour(9 % f.palette.size()));
  }
}

TEST(BmpDecoder, PaletteTakesColoursUsedAndCoversEveryIndex) {
  const pixel_buffer f = decode_bmp("bmp_8_clrused.bmp");
  // The palette is always padded to 256 entries, however many colours the file declares.
  ASSERT_EQ(f.palette.size(), 256u);
  for (std::uint32_t i = 0; i < 20; ++i) EXPECT_EQ(f.palette[i], colour(i)) << i;
  // Entries past the declared colours are 0xFF000000, which to_rgba8 reads as alpha 255 and RGB 0:
  // opaque black.
  EXPECT_EQ(f.palette[20], 0xFF000000u);
  const pixel_buffer core = decode_bmp("bmp_core_4.bmp");
  ASSERT_EQ(core.palette.size(), 16u);
  EXPECT_EQ(core.palette[15], colour(15));
}

TEST(BmpDecoder, ResolutionFromPixelsPerMetre) {
  const pixel_buffer f = decode_bmp("bmp_24.bmp");
  // 2835 pixels per metre * 0.0254 metres per inch is about 72.009 DPI, inside the 0.05 tolerance.
  EXPECT_NEAR(f.dpi_x, 72.0, 0.05);  // 2835 pixels per metre
  EXPECT_NEAR(f.dpi_y, 72.0, 0.05);
}

}  // namespace
}  // namespace codec_test
