// Damaged JPEG, GIF and TIFF files: every prefix and many single-byte
// changes of each fixture must give a failure code or a whole, consistent
// frame; never a crash, an over-read or an index past the palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "jpeg_gif_tiff_support.h"

namespace {

using namespace platform::imaging;
using namespace jgt_test;

struct format_dir {
  const char* dir;
  const decoder_registration* decoder;
};

const format_dir formats[] = {{"jpeg", &jpeg_decoder}, {"gif", &gif_decoder}, {"tiff", &tiff_decoder}};

std::vector<std::string> fixtures_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(codec_test::fixture_path(dir)))
    if (e.is_regular_file()) names.push_back(dir + "/" + e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool failure_code(HRESULT hr) {
  return hr == WINCODEC_ERR_BADHEADER || hr == WINCODEC_ERR_BADIMAGE ||
         hr == WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT || hr == E_OUTOFMEMORY;
}

void check(const decoder_registration& reg, const byte_vector& bytes) {
  const decoded d = decode_all(reg, bytes);
  if (FAILED(d.open)) {
    EXPECT_TRUE(d.open == WINCODEC_ERR_BADHEADER || d.open == E_OUTOFMEMORY) << std::hex << d.open;
    return;
  }
  for (std::uint32_t i = 0; i < d.count; ++i) {
    if (SUCCEEDED(d.results[i]))
      expect_consistent(d.frames[i]);
    else
      EXPECT_TRUE(failure_code(d.results[i])) << std::hex << d.results[i];
  }
}

TEST(JpegGifTiffHostile, PrefixesAndByteChangesGiveCodesOrWholeFrames) {
  for (const auto& f : formats) {
    for (const std::string& name : fixtures_in(f.dir)) {
      SCOPED_TRACE(name);
      const byte_vector whole = fixture(name);
      for (std::size_t n = 0; n < whole.size(); ++n)
        check(*f.decoder, byte_vector(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
      for (std::size_t at = 0; at < whole.size(); ++at)
        for (int v : {0x00, 0x7F, 0xFF, ~whole[at] & 0xFF}) {
          byte_vector changed = whole;
          changed[at] = static_cast<std::uint8_t>(v);
          check(*f.decoder, changed);
        }
      if (HasFailure()) return;  // one file's report is enough to go on
    }
  }
}

}  // namespace
