// Damaged files for every decoder: each prefix and many single-byte changes of
// small fixtures must give a failure code or whole frames, checked by the one
// decoder check the fuzzers use too; never a crash, an over-read or an index
// past the palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "codec_test_support.h"
#include "support/decoder_check.h"

namespace codec_test {
namespace {

using decoder_check::check_decode;

// Per decoder, the fixtures to damage; none listed means every file of the
// folder named after the decoder.
struct damaged_set {
  const char* decoder;
  std::vector<std::string> files;
};

const damaged_set sets[] = {
    {"png", {"png_rgba8_adam7.png", "png_pal4_trns.png"}},
    {"bmp", {"bmp_rle4_delta.bmp", "bmp_rle8.bmp", "bmp_16_4444.bmp", "bmp_core_4.bmp"}},
    {"ico", {"ico_multi.ico", "ico_32_zero_alpha.ico", "ico_16_bitfields.ico"}},
    {"jpeg", {}},
    {"gif", {}},
    {"tiff", {}},
};

std::vector<std::string> files_of(const damaged_set& set) {
  if (!set.files.empty()) return set.files;
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(fixture_path(set.decoder)))
    if (e.is_regular_file()) names.push_back(std::string(set.decoder) + "/" + e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DamagedFiles, PrefixesAndByteChangesGiveCodesOrWholeFrames) {
  for (const auto& named : decoder_check::all_decoders) {
    const auto set = std::find_if(std::begin(sets), std::end(sets),
                                  [&](const damaged_set& s) { return std::string(s.decoder) == named.name; });
    ASSERT_NE(set, std::end(sets)) << "no damaged files for the " << named.name << " decoder";
    const std::vector<std::string> files = files_of(*set);
    ASSERT_FALSE(files.empty()) << named.name;
    for (const std::string& name : files) {
      SCOPED_TRACE(name);
      const byte_vector whole = fixture(name);
      ASSERT_EQ(check_decode(*named.decoder, whole), "");  // the undamaged file decodes whole
      for (std::size_t n = 0; n < whole.size(); ++n) {
        ASSERT_EQ(check_decode(*named.decoder, byte_vector(whole.begin(), whole.begin() + std::ptrdiff_t(n))), "")
            << "first " << n << " bytes";
      }
      for (std::size_t at = 0; at < whole.size(); ++at) {
        for (int v : {0x00, 0x7F, 0xFF, ~whole[at] & 0xFF}) {
          byte_vector changed = whole;
          changed[at] = static_cast<std::uint8_t>(v);
          ASSERT_EQ(check_decode(*named.decoder, changed), "") << "byte " << at << " set to " << v;
        }
      }
    }
  }
}

}  // namespace
}  // namespace codec_test
