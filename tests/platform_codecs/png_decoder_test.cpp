/*
 * Checks the PNG decoder as reached through open_by_content. A parameterised suite compares each
 * fixture's format, size and RGBA pixels with Pillow's. Further tests cover what Pillow cannot
 * judge: 16-bit samples and low-depth grey keys are checked against the sample() recipe. Palette
 * alpha and padding, resolution from pHYs, and choosing a decoder by content are tested as well.
 * decode_only_frame is the shared entry, and it also checks the container and the single frame.
 */
#include "codec_test_support.h"

namespace codec_test {
namespace {

using namespace platform::imaging;

struct png_case {
  const char* file;
  const GUID* format;
  std::uint32_t width;
  std::uint32_t height;
};

// gtest prints a parameter with PrintTo, so failures name the fixture instead of dumping the
// struct's bytes.
void PrintTo(const png_case& c, std::ostream* os) { *os << c.file; }

// Returns the open failure as is; otherwise the result of decoding frame 0.
HRESULT decode_only_frame(const byte_vector& bytes, pixel_buffer& frame) {
  std::unique_ptr<image_decoder> dec;
  HRESULT hr = open_by_content(bytes, dec);
  if (FAILED(hr)) return hr;
  EXPECT_EQ(dec->container_format(), GUID_ContainerFormatPng);
  // Non-fatal, so frame 0 is still decoded when the count is wrong.
  EXPECT_EQ(dec->frame_count(), 1u);
  return dec->decode_frame(0, frame);
}

// Files Pillow decodes the same way: pixels must match it exactly.
class PngMatchesPillow : public ::testing::TestWithParam<png_case> {};

TEST_P(PngMatchesPillow, FormatSizeAndPixels) {
  const png_case& c = GetParam();
  pixel_buffer frame;
  ASSERT_EQ(decode_only_frame(fixture(c.file), frame), S_OK);
  EXPECT_EQ(format_name(frame.format), format_name(*c.format));
  EXPECT_EQ(frame.width, c.width);
  EXPECT_EQ(frame.height, c.height);
  // Ensures the buffer holds stride * height bytes before to_rgba8 reads it.
  ASSERT_GE(frame.pixels.size(), frame.stride * frame.height);
  const auto pil = pillow_frames(fixture_path(c.file));
  ASSERT_EQ(pil.size(), 1u);
  // Compares the whole converted image with Pillow's only frame, so size and every byte must
  // match.
  EXPECT_EQ(to_rgba8(frame), pil[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, PngMatchesPillow,
    ::testing::Values(
        png_case{"png_gray1.png", &GUID_WICPixelFormatBlackWhite, 7, 5},
        png_case{"png_gray2.png", &GUID_WICPixelFormat2bppGray, 7, 5},
        png_case{"png_gray4.png", &GUID_WICPixelFormat4bppGray, 7, 5},
        png_case{"png_gray8.png", &GUID_WICPixelFormat8bppGray, 7, 5},
        png_case{"png_gray8_trns.png", &GUID_WICPixelFormat32bppBGRA, 7, 5},
        png_case{"png_rgb8.png", &GUID_WICPixelFormat24bppBGR, 7, 5},
        png_case{"png_rgb8_trns.png", &GUID_WICPixelFormat32bppBGRA, 7, 5},
        png_case{"png_ga8.png", &GUID_WICPixelFormat32bppBGRA, 7, 5},
        png_case{"png_rgba8.png", &GUID_WICPixelFormat32bppBGRA, 7, 5},
        png_case{"png_pal1.png", &GUID_WICPixelFormat1bppIndexed, 9, 5},
        png_case{"png_pal2.png", &GUID_WICPixelFormat2bppIndexed, 9, 5},
        png_case{"png_pal4.png", &GUID_WICPixelFormat4bppIndexed, 9, 5},
        png_case{"png_pal8.png", &GUID_WICPixelFormat8bppIndexed, 9, 5},
        png_case{"png_pal4_trns.png", &GUID_WICPixelFormat4bppIndexed, 9, 5},
        png_case{"png_pal8_short.png", &GUID_WICPixelFormat8bppIndexed, 9, 5},
        png_case{"png_rgba8_adam7.png", &GUID_WICPixelFormat32bppBGRA, 11, 9},
        png_case{"png_pal2_adam7.png", &GUID_WICPixelFormat2bppIndexed, 11, 9},
        png_case{"png_pillow_rgba.png", &GUID_WICPixelFormat32bppBGRA, 6, 4},
        png_case{"png_convert_interlaced.png", &GUID_WICPixelFormat24bppBGR, 6, 4}));

std::uint16_t le16(const pixel_buffer& f, std::uint32_t x, std::uint32_t y, std::uint32_t channels,
                   std::uint32_t c) {
  // Two bytes a sample, so x = 3 with four channels and c = 1 starts 2 * (12 + 1) = 26 bytes into
  // the row.
  const std::uint8_t* p = f.pixels.data() + y * f.stride + 2 * (x * channels + c);
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Pillow cuts 16-bit samples to 8 bits, so these compare with the recipe's
// samples, which must come out whole and little-endian.
TEST(PngDecoder, SixteenBitSamplesKeepFullPrecision) {
  struct wide_case {
    const char* file;
    const GUID* format;
    std::uint32_t channels;
    std::uint32_t width, height;
  };
  const wide_case cases[] = {
      {"png_gray16.png", &GUID_WICPixelFormat16bppGray, 1, 7, 5},
      {"png_gray16_adam7.png", &GUID_WICPixelFormat16bppGray, 1, 11, 9},
      {"png_rgb16.png", &GUID_WICPixelFormat48bppRGB, 3, 7, 5},
      {"png_rgba16.png", &GUID_WICPixelFormat64bppRGBA, 4, 7, 5},
      {"png_ga16.png", &GUID_WICPixelFormat64bppRGBA, 4, 7, 5},
      {"png_gray16_trns.png", &GUID_WICPixelFormat64bppRGBA, 4, 7, 5},
      {"png_rgb16_trns.png", &GUID_WICPixelFormat64bppRGBA, 4, 7, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    pixel_buffer f;
    ASSERT_EQ(decode_only_frame(fixture(c.file), f), S_OK);
    ASSERT_EQ(format_name(f.format), format_name(*c.format));
    ASSERT_EQ(f.width, c.width);
    ASSERT_EQ(f.height, c.height);
    const std::string name = c.file;
    // ga16 is grey plus alpha, so it counts as grey: channel 0 of the recipe supplies red, green
    // and blue.
    const bool grey = name.find("gray") != std::string::npos || name.find("ga16") != std::string::npos;
    const bool keyed = name.find("trns") != std::string::npos;
    int mismatches = 0;
    for (std::uint32_t y = 0; y < f.height; ++y) {
      for (std::uint32_t x = 0; x < f.width; ++x) {
        std::uint32_t want[4];
        // want always has four entries, but only the first c.channels are compared, one for
        // gray16.
        for (std::uint32_t ch = 0; ch < 4; ++ch) want[ch] = sample(x, y, grey ? 0 : ch, 16);
        // The grey-alpha file takes its alpha from the recipe's second channel.
        if (name == "png_ga16.png") want[3] = sample(x, y, 1, 16);
        if (keyed) {
          bool is_key = true;
          // The key is the recipe's colour at 0,0, so that pixel and any other of the same colour
          // must be transparent.
          for (std::uint32_t ch = 0; ch < 3; ++ch) is_key &= want[ch] == (grey ? sample(0, 0, 0, 16) : sample(0, 0, ch, 16));
          want[3] = is_key ? 0 : 0xFFFF;
        }
        for (std::uint32_t ch = 0; ch < c.channels; ++ch) {
          // Every mismatch is counted, but only the first four are reported per file.
          if (le16(f, x, y, c.channels, ch) != want[ch] && ++mismatches < 5)
            ADD_FAILURE() << "pixel " << x << "," << y << " channel " << ch << ": "
                          << le16(f, x, y, c.channels, ch) << " != " << want[ch];
        }
      }
    }
    if (keyed) {
      EXPECT_EQ(le16(f, 0, 0, 4, 3), 0);  // the key pixel is transparent
    }
  }
}

TEST(PngDecoder, LowDepthGreyColourKeyBecomesAlpha) {
  // Pillow compares the key against the scaled sample, so compute instead.
  pixel_buffer f;
  ASSERT_EQ(decode_only_frame(fixture("png_gray2_trns.png"), f), S_OK);
  ASSERT_EQ(format_name(f.format), "32bppBGRA");
  // The 2-bit key is the recipe's sample at 0,0, so pixel 0,0 always matches it.
  const std::uint32_t key = sample(0, 0, 0, 2);
  for (std::uint32_t y = 0; y < f.height; ++y) {
    for (std::uint32_t x = 0; x < f.width; ++x) {
      const std::uint8_t* p = f.pixels.data() + y * f.stride + 4 * x;
      const std::uint32_t v = sample(x, y, 0, 2);
      // A 2-bit sample of 0 to 3 is scaled by 85 to 0, 85, 170 or 255 in each of blue, green and
      // red.
      EXPECT_EQ(p[0], v * 85);
      EXPECT_EQ(p[1], v * 85);
      EXPECT_EQ(p[2], v * 85);
      EXPECT_EQ(p[3], v == key ? 0 : 255) << x << "," << y;
    }
  }
}

TEST(PngDecoder, PaletteCarriesTrnsAlphaAndCoversEveryIndex) {
  pixel_buffer f;
  ASSERT_EQ(decode_only_frame(fixture("png_pal4_trns.png"), f), S_OK);
  ASSERT_EQ(f.palette.size(), 16u);
  // tRNS alpha for the first five indices; the entries past them are expected opaque.
  const std::uint8_t alpha[] = {0, 128, 255, 64, 7};
  for (std::uint32_t i = 0; i < 16; ++i) {
    const std::uint32_t a = i < 5 ? alpha[i] : 255;
    // The recipe colour's low 24 bits are kept and alpha goes in the top byte; for example, index
    // 1 expects colour(1)'s RGB with alpha 0x80.
    EXPECT_EQ(f.palette[i], (colour(i) & 0x00FFFFFFu) | a << 24) << i;
  }
  // A palette shorter than the index range is padded with opaque black.
  ASSERT_EQ(decode_only_frame(fixture("png_pal8_short.png"), f), S_OK);
  // 8-bit indices span 256 entries whatever the PLTE length.
  ASSERT_EQ(f.palette.size(), 256u);
  EXPECT_EQ(f.palette[4], colour(4));
  // Index 4 still matches the recipe, while index 5 is the first padded entry.
  EXPECT_EQ(f.palette[5], 0xFF000000u);
}

TEST(PngDecoder, ResolutionFromPhys) {
  pixel_buffer f;
  ASSERT_EQ(decode_only_frame(fixture("png_rgb8.png"), f), S_OK);
  // pHYs stores whole pixels per metre, so 96 dpi is not exact: 3780 per metre gives about 96.012.
  EXPECT_NEAR(f.dpi_x, 96.0, 0.05);
  EXPECT_NEAR(f.dpi_y, 96.0, 0.05);
}

TEST(PngDecoder, ChosenByContentNotName) {
  // BMP bytes are not taken for PNG and vice versa, whatever the file is called.
  std::unique_ptr<image_decoder> dec;
  ASSERT_EQ(open_by_content(fixture("bmp_24.bmp"), dec), S_OK);
  EXPECT_EQ(dec->container_format(), GUID_ContainerFormatBmp);
  ASSERT_EQ(open_by_content(fixture("png_rgb8.png"), dec), S_OK);
  EXPECT_EQ(dec->container_format(), GUID_ContainerFormatPng);
  ASSERT_EQ(open_by_content(fixture("ico_multi.ico"), dec), S_OK);
  EXPECT_EQ(dec->container_format(), GUID_ContainerFormatIco);
  pixel_buffer f;
  // An index equal to frame_count is one past the last frame of the ICO just opened, so the
  // decoder must report it missing.
  EXPECT_EQ(dec->decode_frame(dec->frame_count(), f), WINCODEC_ERR_FRAMEMISSING);
}

}  // namespace
}  // namespace codec_test
