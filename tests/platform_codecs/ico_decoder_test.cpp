#include <algorithm>
#include <cstdlib>

#include "codec_test_support.h"

namespace codec_test {
namespace {

using namespace platform::imaging;

std::vector<pixel_buffer> decode_all(const std::string& file, const GUID& container) {
  std::unique_ptr<image_decoder> dec;
  std::vector<pixel_buffer> frames;
  EXPECT_EQ(open_by_content(fixture(file), dec), S_OK) << file;
  if (!dec) return frames;
  EXPECT_EQ(dec->container_format(), container);
  for (std::uint32_t i = 0; i < dec->frame_count(); ++i) {
    pixel_buffer f;
    EXPECT_EQ(dec->decode_frame(i, f), S_OK) << file << " frame " << i;
    EXPECT_EQ(format_name(f.format), "32bppBGRA") << file << " frame " << i;
    frames.push_back(std::move(f));
  }
  return frames;
}

TEST(IcoDecoder, EveryEntryInDirectoryOrderMatchesPillow) {
  // 32-bit with alpha, 8-, 4-, 1-bit and 24-bit with AND masks, and a PNG entry.
  const auto frames = decode_all("ico_multi.ico", GUID_ContainerFormatIco);
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{16, 16}, {8, 8}, {5, 3}, {9, 7}, {6, 4}, {10, 10}};
  ASSERT_EQ(frames.size(), std::size(sizes));
  const auto pil = pillow_frames(fixture_path("ico_multi.ico"));
  ASSERT_EQ(pil.size(), frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].width, sizes[i].first);
    EXPECT_EQ(frames[i].height, sizes[i].second);
    EXPECT_EQ(to_rgba8(frames[i]), pil[i]);
  }
  // The masks did their work: some pixels of the 8-bit entry are transparent.
  const rgba_image eight = to_rgba8(frames[1]);
  EXPECT_EQ(eight.pixels[3], 0);   // (0, 0): mask bit set
  EXPECT_EQ(eight.pixels[7], 255); // (1, 0): clear
}

TEST(IcoDecoder, OtherWritersMatchPillow) {
  for (const char* file : {"ico_icotool.ico", "ico_writer_layout.ico"}) {
    SCOPED_TRACE(file);
    const auto frames = decode_all(file, GUID_ContainerFormatIco);
    const auto pil = pillow_frames(fixture_path(file));
    ASSERT_EQ(frames.size(), pil.size());
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(to_rgba8(frames[i]), pil[i]) << i;
  }
}

// Largest difference of a colour channel between two images; 256 when their
// sizes or any alpha differ.
int colour_apart(const rgba_image& a, const rgba_image& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return 256;
  int most = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const int d = std::abs(int(a.pixels[i]) - int(b.pixels[i]));
    if (i % 4 == 3 && d != 0) return 256;
    most = std::max(most, d);
  }
  return most;
}

TEST(IcoDecoder, SixteenBitAndBitFieldEntriesMatchPillow) {
  // 5-5-5 plain and with bit fields, 5-6-5, and 32 bits with colour fields;
  // the 16-bit entries take alpha from their masks.
  const auto frames = decode_all("ico_16_bitfields.ico", GUID_ContainerFormatIco);
  const auto pil = pillow_frames(fixture_path("ico_16_bitfields.ico"));
  ASSERT_EQ(frames.size(), 4u);
  ASSERT_EQ(pil.size(), frames.size());
  // 5- and 6-bit channels widen by bit replication, Pillow's by v * 255 / max
  // truncated: never more than 1 apart. 32 bits are exact.
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_LE(colour_apart(to_rgba8(frames[i]), pil[i]), i < 3 ? 1 : 0) << "entry " << i;
  }
  // Replication itself: red 4 of 31 at (2, 0) of entry 0 becomes 33 (Pillow: 32).
  EXPECT_EQ(frames[0].pixels[4 * 2 + 2], 33);
}

TEST(IcoDecoder, CursorsDecodeLikeIcons) {
  const auto cursors = decode_all("cur_multi.cur", GUID_ContainerFormatIco);
  const auto icons = decode_all("ico_multi.ico", GUID_ContainerFormatIco);
  ASSERT_EQ(cursors.size(), icons.size());
  for (std::size_t i = 0; i < icons.size(); ++i) EXPECT_EQ(to_rgba8(cursors[i]), to_rgba8(icons[i])) << i;
}

TEST(IcoDecoder, ThirtyTwoBitEntryWithoutAlphaFallsBackToMask) {
  const auto frames = decode_all("ico_32_zero_alpha.ico", GUID_ContainerFormatIco);
  ASSERT_EQ(frames.size(), 1u);
  const pixel_buffer& f = frames[0];
  ASSERT_EQ(f.width, 7u);
  ASSERT_EQ(f.height, 5u);
  for (std::uint32_t y = 0; y < 5; ++y) {
    for (std::uint32_t x = 0; x < 7; ++x) {
      const std::uint8_t* p = f.pixels.data() + y * f.stride + 4 * x;
      EXPECT_EQ(p[2], sample(x, y, 0, 8));
      EXPECT_EQ(p[1], sample(x, y, 1, 8));
      EXPECT_EQ(p[0], sample(x, y, 2, 8));
      EXPECT_EQ(p[3], ((x + y) & 1) ? 0 : 255) << x << "," << y;
    }
  }
}

TEST(IcoDecoder, FrameCountIsTheDirectoryCount) {
  // No entries: a valid icon with no frames; entries are counted, not checked.
  const byte_vector empty = {0, 0, 1, 0, 0, 0};
  std::unique_ptr<image_decoder> dec;
  ASSERT_EQ(open_by_content(empty, dec), S_OK);
  EXPECT_EQ(dec->container_format(), GUID_ContainerFormatIco);
  EXPECT_EQ(dec->frame_count(), 0u);
  byte_vector broken(6 + 2 * 16, 0);
  broken[2] = 1;
  broken[4] = 2;
  ASSERT_EQ(open_by_content(broken, dec), S_OK);
  EXPECT_EQ(dec->frame_count(), 2u);
  pixel_buffer f;
  EXPECT_EQ(dec->decode_frame(1, f), WINCODEC_ERR_BADHEADER);
}

}  // namespace
}  // namespace codec_test
