// The decoder regression inputs (tests/data/codecs/regress/): each goes
// through the front door as the factory takes it and must meet the one
// decoder check. The folder must hold them: an empty one is a failure.
#include <gtest/gtest.h>

#include <filesystem>

#include "codec_test_support.h"
#include "support/decoder_check.h"

namespace codec_test {
namespace {

TEST(DecoderRegressions, DecodeWithoutHarm) {
  const std::filesystem::path dir = fixture_path("regress");
  std::size_t checked = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (!e.is_regular_file() || e.path().extension() == ".md") continue;
    SCOPED_TRACE(e.path().filename().string());
    const byte_vector bytes = read_file(e.path().string());
    const auto* reg = decoder_check::sniffed_decoder(bytes);
    ASSERT_NE(reg, nullptr) << "no decoder takes it, so it tests nothing";
    EXPECT_EQ(decoder_check::check_decode(*reg, bytes), "");
    ++checked;
  }
  EXPECT_GT(checked, 0u) << "no regression inputs in " << dir;
}

}  // namespace
}  // namespace codec_test
