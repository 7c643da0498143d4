// Every frame the JPEG, GIF and TIFF decoders give converts to the two
// formats the program works in.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "imaging/pixels/convert.h"
#include "jpeg_gif_tiff_support.h"

namespace {

using namespace platform::imaging;
using namespace jgt_test;

// Formats whose RGBA conversion must equal to_rgba8's bytes exactly. Any other decoded format only
// has to convert and agree between BGRA and RGBA.
bool eight_bit_straight(const GUID& f) {
  for (const GUID* g : {&GUID_WICPixelFormat1bppIndexed, &GUID_WICPixelFormat2bppIndexed,
                        &GUID_WICPixelFormat4bppIndexed, &GUID_WICPixelFormat8bppIndexed,
                        &GUID_WICPixelFormatBlackWhite, &GUID_WICPixelFormat2bppGray,
                        &GUID_WICPixelFormat4bppGray, &GUID_WICPixelFormat8bppGray,
                        &GUID_WICPixelFormat24bppBGR, &GUID_WICPixelFormat32bppBGRA})
    if (f == *g) return true;
  return false;
}

TEST(JpegGifTiffFrames, ConvertToBgraAndRgba) {
  const struct {
    const char* dir;
    const decoder_registration* decoder;
  } formats[] = {{"jpeg", &jpeg_decoder}, {"gif", &gif_decoder}, {"tiff", &tiff_decoder}};
  int frames = 0;
  for (const auto& f : formats)
    for (const auto& e : std::filesystem::directory_iterator(codec_test::fixture_path(f.dir))) {
      const std::string name = std::string(f.dir) + "/" + e.path().filename().string();
      const decoded d = decode_all(*f.decoder, fixture(name));
      for (std::uint32_t i = 0; i < d.count; ++i) {
        if (FAILED(d.results[i])) continue;  // the refusals have their own tests
        SCOPED_TRACE(name + " frame " + std::to_string(i));
        const pixel_buffer& src = d.frames[i];
        // WICRect holds signed ints, hence the casts; the rectangle covers the whole frame.
        const WICRect all{0, 0, INT(src.width), INT(src.height)};
        // The output is packed at 4 * width a row, so the buffer is exactly stride times height.
        std::vector<std::uint8_t> bgra(std::size_t{4} * src.width * src.height);
        std::vector<std::uint8_t> rgba(bgra.size());
        ASSERT_EQ(convert_pixels(view_of(src), all, GUID_WICPixelFormat32bppBGRA, bgra.data(), 4 * src.width,
                                 bgra.size()),
                  S_OK)
            << codec_test::format_name(src.format);
        ASSERT_EQ(convert_pixels(view_of(src), all, GUID_WICPixelFormat32bppRGBA, rgba.data(), 4 * src.width,
                                 rgba.size()),
                  S_OK);
        // The two outputs must be the same pixels with the first and third bytes swapped; green
        // and alpha are not compared here.
        for (std::size_t p = 0; p < bgra.size(); p += 4) {
          ASSERT_EQ(bgra[p], rgba[p + 2]);
          ASSERT_EQ(bgra[p + 2], rgba[p]);
        }
        if (eight_bit_straight(src.format)) {
          EXPECT_EQ(rgba, codec_test::to_rgba8(src).pixels);
        }
        ++frames;
      }
    }
  // Stops an empty or missing fixture directory from passing silently.
  EXPECT_GT(frames, 0) << "no fixtures found";
}

}  // namespace
