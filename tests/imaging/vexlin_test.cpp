// The PNG stream writer: the bytes it writes, what an independent reader
// sees in them, and failed writes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tavrenso/vexlin/png_image.h"
#include "test_util.h"

namespace {

using imaging_test::scratch_dir;
using vexlin::image_t;
using vexlin::png_image;

// One PNG chunk, with its length and CRC already stripped off.
struct chunk {
  std::string type;
  std::vector<std::uint8_t> data;
};

// Reads a big-endian 32-bit value, as PNG stores lengths and CRCs.
std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Splits a PNG stream into its chunks, checking the signature and CRCs.
std::vector<chunk> chunks_of(const std::vector<std::uint8_t>& png) {
  static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<chunk> out;
  EXPECT_GE(png.size(), 8u);
  if (png.size() < 8 || std::memcmp(png.data(), signature, 8) != 0) {
    ADD_FAILURE() << "no PNG signature";
    return out;
  }
  // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, 12 bytes around its
  // data. The CRC covers the type and the data but not the length.
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    const std::uint32_t length = be32(&png[at]);
    // A chunk that claims to run past the end stops the walk, and the check after the loop then
    // reports the bytes that were left over.
    if (at + 12 + length > png.size()) break;
    chunk c;
    c.type.assign(png.begin() + long(at + 4), png.begin() + long(at + 8));
    c.data.assign(png.begin() + long(at + 8), png.begin() + long(at + 8 + length));
    const std::uint32_t crc = std::uint32_t(crc32(0, &png[at + 4], uInt(4 + length)));
    EXPECT_EQ(crc, be32(&png[at + 8 + length])) << c.type;
    out.push_back(c);
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size()) << "bytes after the last chunk";
  return out;
}

// A PNG may split its zlib stream over several IDAT chunks, so their data is joined in order.
std::vector<std::uint8_t> idat_of(const std::vector<chunk>& chunks) {
  std::vector<std::uint8_t> z;
  for (const chunk& c : chunks)
    if (c.type == "IDAT") z.insert(z.end(), c.data.begin(), c.data.end());
  return z;
}

std::vector<std::uint8_t> inflate_all(const std::vector<std::uint8_t>& z) {
  // Output is capped at 1 MiB; a larger stream makes uncompress fail and the EXPECT report it.
  std::vector<std::uint8_t> out(1 << 20);
  uLongf size = uLongf(out.size());
  EXPECT_EQ(uncompress(out.data(), &size, z.data(), uLong(z.size())), Z_OK);
  out.resize(size);
  return out;
}

// A record whose row i, pixel x holds (i, x, i + x, 255 - x) and whose
// bytes past width * 4 in each row are 0xEE.
std::vector<std::uint8_t> pattern(std::uint32_t width, std::uint32_t height, std::uint32_t stride) {
  // Each row's padding keeps the 0xEE fill, so a writer that copies whole strides would leak 0xEE
  // into the output. Channel values wrap at 256; for example y=2, x=3 gives (2, 3, 5, 252).
  std::vector<std::uint8_t> bytes(std::size_t(stride) * height, 0xEE);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &bytes[std::size_t(y) * stride + x * 4];
      p[0] = std::uint8_t(y);
      p[1] = std::uint8_t(x);
      p[2] = std::uint8_t(x + y);
      p[3] = std::uint8_t(255 - x);
    }
  return bytes;
}

void save(const std::wstring& path, std::uint32_t width, std::uint32_t height, std::uint32_t stride,
          int level = 0) {
  const std::vector<std::uint8_t> bytes = pattern(width, height, stride);
  png_image img;
  // Bit depth 8 and colour type 6 give a PNG of 8-bit RGBA, which is what pattern produces.
  png_image::assign(width, height, std::int32_t(stride), 8, 6, bytes.data(), bytes.size(), img.image());
  // A level of 0 by default, so these files are stored rather than compressed unless the caller
  // passes a level.
  png_image::SavePNG(path.c_str(), &img, img.image(), 0, 0, level, 0);
}

TEST(PngImage, OnePixelStream) {
  scratch_dir dir;
  const std::uint8_t pixel[4] = {0x10, 0x20, 0x30, 0x40};
  png_image img;
  png_image::assign(1, 1, 4, 8, 6, pixel, 4, img.image());
  png_image::SavePNG(dir.wfile("one.png").c_str(), &img, img.image(), 0, 0, 0, 0);

  const std::vector<chunk> chunks = chunks_of(imaging_test::read_file(dir.file("one.png")));
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].type, "IHDR");
  EXPECT_EQ(chunks[1].type, "IDAT");
  EXPECT_EQ(chunks[2].type, "IEND");
  EXPECT_TRUE(chunks[2].data.empty());
  // Width 1 and height 1 as big-endian words, depth 8, colour type 6, then zero compression,
  // filter and interlace methods.
  const std::vector<std::uint8_t> ihdr = {0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0};
  EXPECT_EQ(chunks[0].data, ihdr);
  // Each row starts with a filter-type byte, here 0, followed by the pixel exactly as given.
  EXPECT_EQ(inflate_all(chunks[1].data), (std::vector<std::uint8_t>{0, 0x10, 0x20, 0x30, 0x40}));
}

TEST(PngImage, WideStrideWritesOnlyTheRowsPixels) {
  scratch_dir dir;
  const std::uint32_t width = 5, height = 3, stride = 32;
  save(dir.wfile("wide.png"), width, height, stride);

  const std::vector<std::uint8_t> raw = inflate_all(idat_of(chunks_of(imaging_test::read_file(dir.file("wide.png")))));
  // 3 rows of 1 filter byte plus 5 * 4 pixel bytes, 63 bytes in all.
  ASSERT_EQ(raw.size(), height * (1 + width * 4));
  // No real value can be 0xEE here: y < 3, x < 5, x + y < 8 and 255 - x >= 251, so any 0xEE byte
  // must come from the padding.
  for (std::uint8_t b : raw) EXPECT_NE(b, 0xEE) << "padding past the row was written";

  const imaging_test::pillow_image seen = imaging_test::pillow_read(dir.file("wide.png"));
  ASSERT_TRUE(seen.ok) << seen.error;
  EXPECT_EQ(seen.format, "PNG");
  EXPECT_EQ(seen.mode, "RGBA");
  EXPECT_EQ(seen.width, width);
  EXPECT_EQ(seen.height, height);
  std::vector<std::uint8_t> expected;
  const std::vector<std::uint8_t> source = pattern(width, height, stride);
  for (std::uint32_t y = 0; y < height; ++y)
    expected.insert(expected.end(), source.begin() + long(y * stride), source.begin() + long(y * stride + width * 4));
  EXPECT_EQ(seen.rgba, expected);
}

TEST(PngImage, LevelZeroStoresAndNegativeLevelCompresses) {
  scratch_dir dir;
  save(dir.wfile("stored.png"), 64, 64, 256, 0);
  save(dir.wfile("default.png"), 64, 64, 256, -1);
  const std::vector<std::uint8_t> stored = idat_of(chunks_of(imaging_test::read_file(dir.file("stored.png"))));
  const std::vector<std::uint8_t> packed = idat_of(chunks_of(imaging_test::read_file(dir.file("default.png"))));
  ASSERT_GT(stored.size(), 3u);
  // Past the 2-byte zlib header, bits 1 and 2 of the first deflate byte hold the block type, and 0
  // means stored.
  EXPECT_EQ((stored[2] >> 1) & 3, 0) << "first deflate block is not stored";
  // Stored data cannot be smaller than the raw scanlines: 64 rows of 1 + 256 bytes, or 16448
  // bytes.
  EXPECT_GE(stored.size(), 64u * (1 + 64 * 4));
  EXPECT_LT(packed.size(), stored.size() / 2);
  // Both levels must decode to the same scanlines.
  EXPECT_EQ(inflate_all(stored), inflate_all(packed));
  EXPECT_TRUE(imaging_test::pillow_read(dir.file("default.png")).ok);
}

TEST(PngImage, AssignIgnoresEmptyInput) {
  const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  png_image img;
  png_image::assign(2, 1, 8, 8, 6, bytes, 8, img.image());
  std::uint8_t* const kept = img.image().pixels;
  ASSERT_NE(kept, nullptr);
  const struct {
    std::uint32_t width, height;
    const std::uint8_t* source;
    std::size_t count;
  } ignored[] = {{0, 1, bytes, 8}, {1, 0, bytes, 8}, {1, 1, nullptr, 8}, {1, 1, bytes, 0}};
  for (const auto& c : ignored) {
    // The other arguments, stride 99, depth 16 and colour type 2, differ from the first assign, so
    // any partial update would show in the checks below.
    png_image::assign(c.width, c.height, 99, 16, 2, c.source, c.count, img.image());
    EXPECT_EQ(img.image().pixels, kept);
    EXPECT_EQ(img.image().width, 2u);
    EXPECT_EQ(img.image().stride, 8);
    EXPECT_EQ(img.image().color_type, 6);
  }
  EXPECT_EQ(std::memcmp(kept, bytes, 8), 0);
}

TEST(PngImage, ReleaseClearsAndIsRepeatable) {
  png_image img;
  // A reference into img's record, so it observes what release does to that record.
  const image_t& r = img.image();
  png_image::release(img.image());  // empty: nothing
  const std::uint8_t bytes[4] = {1, 2, 3, 4};
  png_image::assign(1, 1, 4, 8, 6, bytes, 4, img.image());
  png_image::release(img.image());
  EXPECT_EQ(r.pixels, nullptr);
  EXPECT_EQ(r.width, 0u);
  EXPECT_EQ(r.height, 0u);
  EXPECT_EQ(r.stride, 0);
  EXPECT_EQ(r.bit_depth, 0);
  EXPECT_EQ(r.color_type, 0);
  // A second release on an already cleared record must also be harmless.
  png_image::release(img.image());
}

TEST(PngImage, RecordWithoutPixelsLeavesAnEmptyFile) {
  scratch_dir dir;
  // Existing contents let the test show that the file is truncated, not left as it was.
  std::ofstream(dir.file("old.png")) << "previous contents";
  png_image img;
  png_image::SavePNG(dir.wfile("old.png").c_str(), &img, img.image(), 0, 0, 0, 0);
  ASSERT_TRUE(imaging_test::exists(dir.file("old.png")));
  EXPECT_TRUE(imaging_test::read_file(dir.file("old.png")).empty());
}

TEST(PngImage, PreconditionTexts) {
  scratch_dir dir;
  const std::uint8_t pixel[4] = {};
  png_image img;
  png_image::assign(1, 1, 4, 8, 6, pixel, 4, img.image());
  try {
    png_image::SavePNG(dir.wfile("missing/x.png").c_str(), &img, img.image(), 0, 0, 0, 0);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    // A precondition failure names the function and the condition that failed.
    EXPECT_STREQ(e.what(), "'png_image::_SavePNG' failed [file != 0]");
  }
  // The missing folder is not created along the way.
  EXPECT_FALSE(imaging_test::exists(dir.file("missing")));

  try {
    png_image::SavePNG(dir.wfile("no_image.png").c_str(), nullptr, img.image(), 0, 0, 0, 0);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "'png_image::_SavePNG' failed [pimg != 0]");
  }
  EXPECT_FALSE(imaging_test::exists(dir.file("no_image.png")));
}

TEST(PngImage, LibpngErrorBecomesItsMessage) {
  scratch_dir dir;
  const std::uint8_t pixel[4] = {};
  png_image img;
  png_image::assign(1, 1, 4, 8, 6, pixel, 4, img.image());
  // Only the record's bit depth is broken, so the failure must come from inside libpng rather than
  // from a precondition.
  img.image().bit_depth = 3;  // no valid PNG bit depth
  try {
    png_image::SavePNG(dir.wfile("bad.png").c_str(), &img, img.image(), 0, 0, 0, 0);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STRNE(e.what(), "");
    // The message is libpng's own text, without the "'png_image::" prefix used for precondition
    // failures.
    EXPECT_EQ(std::string(e.what()).find("'png_image::"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(imaging_test::exists(dir.file("bad.png")));
}

TEST(PngImage, FailedFlushAtCloseIsReportedAndTheFileRemoved) {
  scratch_dir dir;
  // Everything fits the stream's buffer: the device refuses it only when
  // the stream is flushed at the end.
  ASSERT_EQ(symlink("/dev/full", dir.file("full.png").c_str()), 0);
  try {
    save(dir.wfile("full.png"), 2, 2, 8);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    // The message carries the system's error text from the failed flush.
    EXPECT_STREQ(e.what(), "'png_image::SavePNG' failed [the file could not be written: No space left on device]");
  }
  // Because exists uses lstat, this shows that the symlink itself was removed.
  EXPECT_FALSE(imaging_test::exists(dir.file("full.png")));
}

// Limits the size of files this process writes, for one test.
class file_size_limit {
 public:
  // Ignoring SIGXFSZ turns a write past the limit into a failing write instead of a signal that
  // ends the process. The old handler and limit are saved before the new limit is set.
  explicit file_size_limit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    // Only the soft limit is lowered; the hard limit is kept so the destructor can restore the old
    // value.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~file_size_limit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

TEST(PngImage, FailedWriteInsideLibpngIsReportedAndTheFileRemoved) {
  scratch_dir dir;
  {
    // The limit applies only inside this block; the destructor restores the old limit before the
    // file is checked.
    file_size_limit limit(1000);
    try {
      // 64 stored rows of 257 bytes come to over 16 KB, far past 1000 bytes, so a write fails
      // while libpng is still emitting data.
      save(dir.wfile("big.png"), 64, 64, 256);  // far more than a stream buffer
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      // The text the test expects when a write inside libpng fails.
      EXPECT_STREQ(e.what(), "Write Error");
    }
  }
  EXPECT_FALSE(imaging_test::exists(dir.file("big.png")));
}

TEST(PngImage, FailedCloseUnderFileSizeLimitIsReported) {
  scratch_dir dir;
  {
    // 20 bytes is less than a PNG signature plus its IHDR chunk, so even a 2x2 image cannot fit.
    // Only the exception type is checked.
    file_size_limit limit(20);
    EXPECT_THROW(save(dir.wfile("small.png"), 2, 2, 8), std::runtime_error);
  }
  EXPECT_FALSE(imaging_test::exists(dir.file("small.png")));
}

}  // namespace
