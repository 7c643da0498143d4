#include <gtest/gtest.h>

#include "jpeg_gif_tiff_support.h"

namespace {

using namespace platform::imaging;
using namespace jgt_test;

// ---- a small GIF writer for hand-made cases
struct gif_frame_layout {
  std::uint16_t x = 0, y = 0, width = 0, height = 0;
  std::vector<std::uint32_t> local;  // 0xRRGGBB, empty = use the global table
  int transparent = -1;
  std::vector<std::uint8_t> indices;  // in stored order
  bool interlaced = false;
};

void put16(byte_vector& b, unsigned v) { b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }

// Writes the table padded to a power of two; returns the size field (n-1).
int put_table(byte_vector& b, const std::vector<std::uint32_t>& colours) {
  int bits = 1;
  while ((1u << bits) < colours.size()) ++bits;
  for (std::size_t i = 0; i < (1u << bits); ++i) {
    const std::uint32_t c = i < colours.size() ? colours[i] : 0;
    b.insert(b.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
  }
  return bits - 1;
}

// LZW with 8-bit roots and a clear code before every pixel, which keeps the
// codes 9 bits wide: trivially valid, not small.
void put_pixels(byte_vector& b, const std::vector<std::uint8_t>& indices) {
  std::vector<std::uint16_t> codes;
  for (auto v : indices) codes.insert(codes.end(), {256, v});
  codes.push_back(257);
  byte_vector packed;
  std::uint32_t acc = 0;
  int bits = 0;
  for (auto c : codes) {
    acc |= std::uint32_t{c} << bits;
    for (bits += 9; bits >= 8; bits -= 8, acc >>= 8) packed.push_back(std::uint8_t(acc));
  }
  if (bits) packed.push_back(std::uint8_t(acc));
  b.push_back(8);
  for (std::size_t i = 0; i < packed.size(); i += 255) {
    const std::size_t n = std::min<std::size_t>(255, packed.size() - i);
    b.push_back(std::uint8_t(n));
    b.insert(b.end(), packed.begin() + static_cast<std::ptrdiff_t>(i),
             packed.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  b.push_back(0);
}

byte_vector make_gif(std::uint16_t w, std::uint16_t h, const std::vector<std::uint32_t>& global,
                     const std::vector<gif_frame_layout>& frames) {
  byte_vector b{'G', 'I', 'F', '8', '9', 'a'};
  put16(b, w);
  put16(b, h);
  byte_vector table;
  const int size = global.empty() ? 0 : put_table(table, global);
  b.insert(b.end(), {std::uint8_t(global.empty() ? 0 : 0x80 | size), 0, 0});
  b.insert(b.end(), table.begin(), table.end());
  for (const auto& f : frames) {
    if (f.transparent >= 0) b.insert(b.end(), {0x21, 0xF9, 4, 1, 0, 0, std::uint8_t(f.transparent), 0});
    b.push_back(0x2C);
    put16(b, f.x), put16(b, f.y), put16(b, f.width), put16(b, f.height);
    byte_vector local;
    const int lsize = f.local.empty() ? 0 : put_table(local, f.local);
    b.push_back(std::uint8_t((f.local.empty() ? 0 : 0x80 | lsize) | (f.interlaced ? 0x40 : 0)));
    b.insert(b.end(), local.begin(), local.end());
    put_pixels(b, f.indices);
  }
  b.push_back(0x3B);
  return b;
}

TEST(GifDecoder, MatchesPillowForSingleImages) {
  for (const char* name : {"gif/basic.gif", "gif/interlaced.gif", "gif/transparent.gif"}) {
    SCOPED_TRACE(name);
    const decoded d = decode_all(gif_decoder, fixture(name));
    ASSERT_EQ(d.open, S_OK);
    ASSERT_EQ(d.count, 1u);
    ASSERT_EQ(d.results[0], S_OK);
    const pixel_buffer& f = d.frames[0];
    EXPECT_EQ(f.format, GUID_WICPixelFormat8bppIndexed);
    expect_consistent(f);
    const pillow_image p = pillow_frame(codec_test::fixture_path(name), 0, "RGBA");
    ASSERT_EQ(f.width, p.width);
    ASSERT_EQ(f.height, p.height);
    EXPECT_EQ(codec_test::to_rgba8(f).pixels, p.bytes);
  }
  const decoded t = decode_all(gif_decoder, fixture("gif/transparent.gif"));
  ASSERT_EQ(t.results.at(0), S_OK);
  EXPECT_EQ(t.frames[0].palette.at(3) >> 24, 0u);
  EXPECT_EQ(t.frames[0].palette.at(2) >> 24, 0xFFu);
}

// gif/frames.gif as its recipe lists it: index (x + 2y + n) % colours.
struct recipe_frame {
  std::uint32_t width, height;
  std::vector<std::uint32_t> palette;
  int transparent;
};

TEST(GifDecoder, GivesEveryImageAsStored) {
  const std::vector<std::uint32_t> global{0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  const recipe_frame recipe[] = {
      {6, 5, global, -1},
      {3, 2, {0x0A141E, 0xC86432}, 1},
      {4, 4, global, -1},  // the transparency of frame 1 does not carry over
  };
  const decoded d = decode_all(gif_decoder, fixture("gif/frames.gif"));
  ASSERT_EQ(d.open, S_OK);
  ASSERT_EQ(d.count, 3u);
  for (std::uint32_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    ASSERT_EQ(d.results[n], S_OK);
    const pixel_buffer& f = d.frames[n];
    const recipe_frame& r = recipe[n];
    ASSERT_EQ(f.width, r.width);
    ASSERT_EQ(f.height, r.height);
    EXPECT_EQ(f.format, GUID_WICPixelFormat8bppIndexed);
    ASSERT_EQ(f.palette.size(), r.palette.size());
    for (std::size_t i = 0; i < r.palette.size(); ++i) {
      const std::uint32_t alpha = int(i) == r.transparent ? 0u : 0xFF000000u;
      EXPECT_EQ(f.palette[i], alpha | r.palette[i]) << "entry " << i;
    }
    for (std::uint32_t y = 0; y < r.height; ++y)
      for (std::uint32_t x = 0; x < r.width; ++x)
        ASSERT_EQ(f.pixels[y * f.stride + x], (x + 2 * y + n) % r.palette.size()) << x << "," << y;
  }
  // Pillow agrees on the first image, which fills the screen.
  const pillow_image p = pillow_frame(codec_test::fixture_path("gif/frames.gif"), 0, "RGBA");
  EXPECT_EQ(codec_test::to_rgba8(d.frames[0]).pixels, p.bytes);
}

TEST(GifDecoder, ReadsAnotherWritersFrames) {
  const decoded d = decode_all(gif_decoder, fixture("gif/convert_frames.gif"));
  ASSERT_EQ(d.open, S_OK);
  ASSERT_EQ(d.count, 2u);
  const struct {
    std::uint32_t width, height;
    std::uint8_t r, g, b;
  } want[] = {{8, 6, 255, 0, 0}, {4, 3, 0, 0, 255}};
  for (std::uint32_t n = 0; n < 2; ++n) {
    ASSERT_EQ(d.results[n], S_OK);
    const auto rgba = codec_test::to_rgba8(d.frames[n]);
    ASSERT_EQ(rgba.width, want[n].width);
    ASSERT_EQ(rgba.height, want[n].height);
    for (std::size_t i = 0; i < rgba.pixels.size(); i += 4)
      ASSERT_EQ((std::vector<std::uint8_t>(rgba.pixels.begin() + i, rgba.pixels.begin() + i + 4)),
                (std::vector<std::uint8_t>{want[n].r, want[n].g, want[n].b, 255}))
          << "frame " << n << " pixel " << i / 4;
  }
}

// Indices past the colour table get opaque black entries, so every pixel
// names an entry of the palette it comes with.
TEST(GifDecoder, ExtendsShortPalettesToTheIndicesUsed) {
  const byte_vector gif = make_gif(2, 2, {0x112233, 0x445566}, {{0, 0, 2, 2, {}, 5, {0, 1, 5, 1}}});
  const decoded d = decode_all(gif_decoder, gif);
  ASSERT_EQ(d.count, 1u);
  ASSERT_EQ(d.results[0], S_OK);
  const pixel_buffer& f = d.frames[0];
  expect_consistent(f);
  ASSERT_EQ(f.palette.size(), 6u);
  EXPECT_EQ(f.palette[1], 0xFF445566u);
  EXPECT_EQ(f.palette[2], 0xFF000000u);
  EXPECT_EQ(f.palette[5], 0x00000000u);  // transparent, named by the control block
}

TEST(GifDecoder, HandlesOddStructures) {
  // No images at all: a valid file with no frames.
  const decoded none = decode_all(gif_decoder, make_gif(4, 4, {0, 0xFFFFFF}, {}));
  EXPECT_EQ(none.open, S_OK);
  EXPECT_EQ(none.count, 0u);

  // Local table only, no global one.
  const decoded local = decode_all(gif_decoder, make_gif(1, 1, {}, {{0, 0, 1, 1, {0xABCDEF, 0}, -1, {0}}}));
  ASSERT_EQ(local.results.at(0), S_OK);
  EXPECT_EQ(local.frames[0].palette.at(0), 0xFFABCDEFu);

  // No colour table anywhere: the indices mean nothing.
  const decoded bare = decode_all(gif_decoder, make_gif(1, 1, {}, {{0, 0, 1, 1, {}, -1, {0}}}));
  ASSERT_EQ(bare.count, 1u);
  EXPECT_EQ(bare.results[0], WINCODEC_ERR_BADIMAGE);

  const decoded empty = decode_all(gif_decoder, make_gif(1, 1, {0, 1}, {{0, 0, 0, 3, {}, -1, {}}}));
  ASSERT_EQ(empty.count, 1u);
  EXPECT_EQ(empty.results[0], WINCODEC_ERR_BADIMAGE);

  // 65535 x 65535 claimed by a few bytes: refused before allocating.
  const decoded huge = decode_all(gif_decoder, make_gif(1, 1, {0, 1}, {{0, 0, 65535, 65535, {}, -1, {0}}}));
  ASSERT_EQ(huge.count, 1u);
  EXPECT_EQ(huge.results[0], WINCODEC_ERR_IMAGESIZEOUTOFRANGE);

  // 16384 x 16384 is allowed, but the data ends after one pixel.
  for (bool interlaced : {false, true}) {
    const decoded big =
        decode_all(gif_decoder, make_gif(1, 1, {0, 1}, {{0, 0, 16384, 16384, {}, -1, {0}, interlaced}}));
    ASSERT_EQ(big.count, 1u);
    EXPECT_EQ(big.results[0], WINCODEC_ERR_BADIMAGE);
  }

  // One column of 11 interlaced rows, each row's index its final y.
  const decoded column = decode_all(
      gif_decoder, make_gif(1, 11, {0}, {{0, 0, 1, 11, {}, -1, {0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9}, true}}));
  ASSERT_EQ(column.results.at(0), S_OK);
  EXPECT_EQ(column.frames[0].pixels, (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

  std::unique_ptr<image_decoder> dec;
  ASSERT_EQ(gif_decoder.open(std::make_shared<const byte_vector>(fixture("gif/basic.gif")), dec), S_OK);
  pixel_buffer frame;
  EXPECT_EQ(dec->decode_frame(1, frame), WINCODEC_ERR_FRAMEMISSING);
}

// Every prefix of the three-frame file: a cut header fails to open; after
// that the frames whose data is whole decode as in the full file and the
// one that was cut is a bad image.
// Frame positions are kept for bytes that come back unchanged: a file of the
// same length whose frames lie elsewhere must not be read by them.
TEST(GifDecoder, SameLengthOtherLayoutIsScannedAnew) {
  const std::vector<std::uint32_t> global{0x000000, 0xFFFFFF};
  const byte_vector a = make_gif(2, 2, global, {{0, 0, 1, 1, {0x112233, 0x445566}, -1, {1}}, {0, 0, 1, 1, {}, -1, {0}}});
  const byte_vector b = make_gif(2, 2, global, {{0, 0, 1, 1, {}, -1, {0}}, {0, 0, 1, 1, {0x778899, 0xAABBCC}, -1, {1}}});
  ASSERT_EQ(a.size(), b.size());
  for (const byte_vector* file : {&a, &b, &a}) {
    const decoded d = decode_all(gif_decoder, *file);
    ASSERT_EQ(d.count, 2u);
    ASSERT_EQ(d.results[1], S_OK);
    ASSERT_EQ(d.results[0], S_OK);
    const std::uint32_t local = file == &a ? 0 : 1;  // the frame with its own table
    EXPECT_EQ(d.frames[local].palette.at(1), file == &a ? 0xFF445566u : 0xFFAABBCCu);
    EXPECT_EQ(d.frames[1 - local].palette.at(1), 0xFFFFFFFFu);
  }
}

TEST(GifDecoder, CutFilesKeepTheirWholeFrames) {
  const byte_vector whole = fixture("gif/frames.gif");
  const decoded full = decode_all(gif_decoder, whole);
  ASSERT_EQ(full.count, 3u);
  const std::size_t header = 6 + 7 + 12;  // signature, screen, four-colour table
  std::uint32_t last_count = 0;
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const byte_vector cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    const decoded d = decode_all(gif_decoder, cut);
    if (n < header) {
      ASSERT_EQ(d.open, WINCODEC_ERR_BADHEADER) << "cut at " << n;
      continue;
    }
    ASSERT_EQ(d.open, S_OK) << "cut at " << n;
    ASSERT_GE(d.count, last_count) << "cut at " << n;
    last_count = d.count;
    for (std::uint32_t i = 0; i < d.count; ++i) {
      if (d.results[i] == S_OK) {
        EXPECT_EQ(d.frames[i].pixels, full.frames[i].pixels) << "cut at " << n << " frame " << i;
      } else {
        EXPECT_EQ(d.results[i], WINCODEC_ERR_BADIMAGE) << "cut at " << n << " frame " << i;
        EXPECT_EQ(i + 1, d.count) << "only the last frame can be cut, at " << n;
      }
    }
  }
  EXPECT_EQ(last_count, 3u);
}

TEST(GifDecoder, SniffsBothVersions) {
  const std::uint8_t a[] = {'G', 'I', 'F', '8', '7', 'a'};
  const std::uint8_t b[] = {'G', 'I', 'F', '8', '9', 'a'};
  const std::uint8_t c[] = {'G', 'I', 'F', '8', '8', 'a'};
  EXPECT_TRUE(gif_decoder.sniff(a, 6));
  EXPECT_TRUE(gif_decoder.sniff(b, 6));
  EXPECT_FALSE(gif_decoder.sniff(c, 6));
  EXPECT_FALSE(gif_decoder.sniff(b, 5));
}

}  // namespace
