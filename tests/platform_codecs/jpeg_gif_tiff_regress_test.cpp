// The decoder regression inputs (tests/data/codecs/regress/): each goes
// through the front door as the factory would take it, and must give a
// failure code or whole, consistent frames.
#include <gtest/gtest.h>

#include <filesystem>

#include "jpeg_gif_tiff_support.h"

namespace {

using namespace platform::imaging;
using namespace jgt_test;

TEST(DecoderRegressions, DecodeWithoutHarm) {
  const std::filesystem::path dir = codec_test::fixture_path("regress");
  ASSERT_TRUE(std::filesystem::is_directory(dir));
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (!e.is_regular_file() || e.path().extension() == ".md") continue;
    SCOPED_TRACE(e.path().filename().string());
    const byte_vector bytes = codec_test::read_file(e.path().string());
    const decoder_registration* reg = nullptr;
    for (const auto& r : decoder_registry())
      if (r.sniff(bytes.data(), bytes.size())) {
        reg = &r;
        break;
      }
    if (!reg) continue;  // no decoder takes it: nothing to run
    const decoded d = decode_all(*reg, bytes);
    if (FAILED(d.open)) {
      EXPECT_TRUE(d.open == WINCODEC_ERR_BADHEADER || d.open == E_OUTOFMEMORY) << std::hex << d.open;
      continue;
    }
    for (std::uint32_t i = 0; i < d.count; ++i) {
      if (SUCCEEDED(d.results[i])) {
        expect_consistent(d.frames[i]);
      } else {
        const HRESULT hr = d.results[i];
        EXPECT_TRUE(hr == WINCODEC_ERR_BADHEADER || hr == WINCODEC_ERR_BADIMAGE ||
                    hr == WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT || hr == E_OUTOFMEMORY)
            << std::hex << hr;
      }
    }
  }
}

}  // namespace
