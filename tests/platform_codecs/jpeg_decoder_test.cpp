#include <gtest/gtest.h>

#include <cstring>

#include "jpeg_gif_tiff_support.h"
#include "support/progressive_jpeg.h"

namespace {

using namespace platform::imaging;
using namespace jgt_test;

struct jpeg_case {
  const char* file;
  const GUID* format;
};

const jpeg_case jpeg_cases[] = {
    {"jpeg/gray.jpg", &GUID_WICPixelFormat8bppGray},
    {"jpeg/rgb420.jpg", &GUID_WICPixelFormat24bppBGR},
    {"jpeg/rgb444.jpg", &GUID_WICPixelFormat24bppBGR},
    {"jpeg/progressive.jpg", &GUID_WICPixelFormat24bppBGR},
    {"jpeg/convert_progressive.jpg", &GUID_WICPixelFormat24bppBGR},
    {"jpeg/cmyk_adobe.jpg", &GUID_WICPixelFormat32bppCMYK},
    {"jpeg/cmyk_plain.jpg", &GUID_WICPixelFormat32bppCMYK},
};

// Offset of the first start-of-frame segment (baseline or progressive).
std::size_t sof_offset(const byte_vector& b) {
  std::size_t i = 2;
  while (i + 4 < b.size() && b[i] == 0xFF && b[i + 1] != 0xC0 && b[i + 1] != 0xC2)
    i += 2 + (b[i + 2] << 8 | b[i + 3]);
  return i;
}

// Offset just past the first scan header: where entropy-coded data starts.
std::size_t first_scan_data(const byte_vector& b) {
  std::size_t i = 2;
  while (i + 4 < b.size() && b[i] == 0xFF && b[i + 1] != 0xDA) i += 2 + (b[i + 2] << 8 | b[i + 3]);
  return i + 2 + (b[i + 2] << 8 | b[i + 3]);
}

TEST(JpegDecoder, MatchesPillowForEveryVariant) {
  for (const auto& c : jpeg_cases) {
    SCOPED_TRACE(c.file);
    const decoded d = decode_all(jpeg_decoder, fixture(c.file));
    ASSERT_EQ(d.open, S_OK);
    ASSERT_EQ(d.count, 1u);
    ASSERT_EQ(d.results[0], S_OK);
    const pixel_buffer& f = d.frames[0];
    EXPECT_EQ(f.format, *c.format) << codec_test::format_name(f.format);
    expect_consistent(f);
    const std::string path = codec_test::fixture_path(c.file);
    if (f.format == GUID_WICPixelFormat32bppCMYK) {
      pillow_image p = pillow_frame(path, 0, "CMYK");
      ASSERT_EQ(p.width, f.width);
      ASSERT_EQ(p.height, f.height);
      // Pillow takes every CMYK file as inverted; without the Adobe marker
      // we take the samples as they stand.
      if (std::strstr(c.file, "plain"))
        for (auto& v : p.bytes) v = static_cast<std::uint8_t>(255 - v);
      EXPECT_LE(max_difference(packed_rows(f, f.width * 4u), p.bytes), 2);
    } else {
      const pillow_image p = pillow_frame(path, 0, "RGBA");
      ASSERT_EQ(p.width, f.width);
      ASSERT_EQ(p.height, f.height);
      EXPECT_LE(max_difference(codec_test::to_rgba8(f).pixels, p.bytes), 2);
    }
  }
}

// The same samples stored once with Adobe's inverted convention (APP14
// present) and once as they stand: both report 0 as no ink.
TEST(JpegDecoder, InvertsCmykOnlyUnderTheAdobeMarker) {
  const decoded adobe = decode_all(jpeg_decoder, fixture("jpeg/cmyk_adobe.jpg"));
  const decoded plain = decode_all(jpeg_decoder, fixture("jpeg/cmyk_plain.jpg"));
  ASSERT_EQ(adobe.results.at(0), S_OK);
  ASSERT_EQ(plain.results.at(0), S_OK);
  const auto& a = adobe.frames[0].pixels;
  const auto& p = plain.frames[0].pixels;
  ASSERT_EQ(a.size(), p.size());
  for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], 255 - p[i]) << "byte " << i;
  // The source had no black ink anywhere.
  for (std::size_t i = 3; i < a.size(); i += 4) ASSERT_LE(a[i], 3) << "pixel " << i / 4;
}

TEST(JpegDecoder, ReadsResolution) {
  const decoded d = decode_all(jpeg_decoder, fixture("jpeg/rgb420.jpg"));
  ASSERT_EQ(d.results.at(0), S_OK);
  EXPECT_DOUBLE_EQ(d.frames[0].dpi_x, 300.0);
  EXPECT_DOUBLE_EQ(d.frames[0].dpi_y, 300.0);
  const decoded g = decode_all(jpeg_decoder, fixture("jpeg/gray.jpg"));
  ASSERT_EQ(g.results.at(0), S_OK);
  EXPECT_DOUBLE_EQ(g.frames[0].dpi_x, 96.0);  // aspect ratio only
}

TEST(JpegDecoder, SniffsTheStartOfImageMarker) {
  const std::uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0};
  const std::uint8_t other[] = {0xFF, 0xD8, 0x00, 0xE0};
  EXPECT_TRUE(jpeg_decoder.sniff(jpeg, sizeof jpeg));
  EXPECT_FALSE(jpeg_decoder.sniff(jpeg, 2));
  EXPECT_FALSE(jpeg_decoder.sniff(other, sizeof other));
  const byte_vector gif = fixture("gif/basic.gif");
  EXPECT_FALSE(jpeg_decoder.sniff(gif.data(), gif.size()));
}

// Every prefix of a file: a cut inside the headers is a bad header, a cut in
// the pixel data a bad image.
TEST(JpegDecoder, CutFilesFailWithCodes) {
  for (const char* name : {"jpeg/rgb420.jpg", "jpeg/progressive.jpg", "jpeg/cmyk_adobe.jpg"}) {
    SCOPED_TRACE(name);
    const byte_vector whole = fixture(name);
    const std::size_t data_start = first_scan_data(whole);
    for (std::size_t n = 0; n < whole.size(); ++n) {
      const byte_vector cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
      const decoded d = decode_all(jpeg_decoder, cut);
      if (n < data_start) {
        ASSERT_EQ(d.open, WINCODEC_ERR_BADHEADER) << "cut at " << n;
        continue;
      }
      ASSERT_EQ(d.open, S_OK) << "cut at " << n;
      ASSERT_EQ(d.results.at(0), WINCODEC_ERR_BADIMAGE) << "cut at " << n;
    }
  }
}

TEST(JpegDecoder, RefusesOversizedClaimsBeforeAllocating) {
  byte_vector gray = fixture("jpeg/gray.jpg");
  const std::size_t sof = sof_offset(gray);
  // height and width follow the length and precision bytes
  gray[sof + 5] = 0x40, gray[sof + 6] = 0x01, gray[sof + 7] = 0x40, gray[sof + 8] = 0x00;  // 16384 x 16385
  EXPECT_EQ(decode_all(jpeg_decoder, gray).open, WINCODEC_ERR_IMAGESIZEOUTOFRANGE);

  // 16384 x 16384 colour is within the limits, but the data ends early.
  byte_vector rgb = fixture("jpeg/rgb420.jpg");
  const std::size_t at = sof_offset(rgb);
  rgb[at + 5] = 0x40, rgb[at + 6] = 0x00, rgb[at + 7] = 0x40, rgb[at + 8] = 0x00;
  const decoded d = decode_all(jpeg_decoder, rgb);
  ASSERT_EQ(d.open, S_OK);
  EXPECT_EQ(d.results.at(0), WINCODEC_ERR_BADIMAGE);
}

// A progressive file whose first scan (DC of every component) repeats past
// any real encoder's count: each repeat decodes cleanly, the file as a whole
// is refused.
TEST(JpegDecoder, BoundsTheNumberOfScans) {
  const byte_vector whole = fixture("jpeg/progressive.jpg");
  std::vector<std::size_t> sos;
  for (std::size_t i = 0; i + 1 < whole.size(); ++i)
    if (whole[i] == 0xFF && whole[i + 1] == 0xDA) sos.push_back(i);
  ASSERT_GE(sos.size(), 2u);
  const auto at = [&](std::size_t i) { return whole.begin() + static_cast<std::ptrdiff_t>(i); };
  const int others = static_cast<int>(sos.size()) - 1;
  for (const int scans : {platform::max_jpeg_scans, platform::max_jpeg_scans + 1}) {
    byte_vector many(whole.begin(), at(sos[0]));
    for (int i = 0; i < scans - others; ++i) many.insert(many.end(), at(sos[0]), at(sos[1]));
    many.insert(many.end(), at(sos[1]), whole.end());
    const decoded d = decode_all(jpeg_decoder, many);
    ASSERT_EQ(d.open, S_OK);
    EXPECT_EQ(d.results.at(0), scans <= platform::max_jpeg_scans ? S_OK : platform::E_JPEG_SCANS) << scans;
  }
}

// Scans over every block of a large image: fewer of them than the count
// allows already pass the bound on blocks.
TEST(JpegDecoder, BoundsTheBlocksOfAllScans) {
  const struct {
    std::uint32_t side, ac_scans;
    HRESULT result;
  } cases[] = {
      {64, 40, S_OK},
      // 2^22 blocks a scan: the 65th scan is one too many.
      {16384, 64, platform::E_JPEG_SCANS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    const std::string file = progressive_jpeg::make(c.side, c.ac_scans);
    const decoded d = decode_all(jpeg_decoder, byte_vector(file.begin(), file.end()));
    ASSERT_EQ(d.open, S_OK);
    ASSERT_EQ(d.results.at(0), c.result);
    if (c.result == S_OK) {
      EXPECT_EQ(d.frames[0].pixels, byte_vector(std::size_t{c.side} * c.side, 128));
    }
  }
}

TEST(JpegDecoder, RejectsMissingFramesAndGarbage) {
  std::unique_ptr<image_decoder> dec;
  ASSERT_EQ(jpeg_decoder.open(std::make_shared<const byte_vector>(fixture("jpeg/gray.jpg")), dec), S_OK);
  pixel_buffer frame;
  EXPECT_EQ(dec->decode_frame(1, frame), WINCODEC_ERR_FRAMEMISSING);
  EXPECT_EQ(decode_all(jpeg_decoder, byte_vector{}).open, WINCODEC_ERR_BADHEADER);
  EXPECT_EQ(decode_all(jpeg_decoder, byte_vector{0xFF, 0xD8, 0xFF, 0x00, 0x12, 0x34}).open,
            WINCODEC_ERR_BADHEADER);
}

}  // namespace
