// The deflate walk against zlib itself: on streams of every block type and
// on thousands of damaged copies of them, the walk passes a stream exactly
// when zlib inflates it to its end within the allowed size.
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/codecs/deflate_walk.h"

namespace {

using bytes = std::vector<std::uint8_t>;
using platform::imaging::codec_detail::deflate_blocks_valid;

// zlib's verdict on the blocks alone (the Adler-32 is not theirs): raw
// inflation of the stream after its two-byte header reaches the end of the
// last block without giving more than `most_out` bytes.
bool zlib_takes_blocks(const bytes& stream, std::size_t most_out) {
  if (stream.size() < 2) return false;
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) return false;
  bytes out(most_out + 1);
  z.next_in = const_cast<Bytef*>(stream.data() + 2);
  z.avail_in = uInt(stream.size() - 2);
  z.next_out = out.data();
  z.avail_out = uInt(most_out);
  const int rc = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  return rc == Z_STREAM_END;
}

// Rows of an image-like and a text-like kind, in turn.
bytes sample_data(std::size_t size, std::uint32_t seed) {
  bytes data(size);
  const char* words[] = {"pixel ", "row ", "filter ", "deflate ", "zlib "};
  for (std::size_t i = 0; i < size;) {
    seed = seed * 1103515245u + 12345u;
    if ((i / 700) % 2 == 0) {
      data[i] = std::uint8_t(i % 61 + ((seed >> 16) & 7));
      ++i;
    } else {
      for (const char* w = words[(seed >> 16) % 5]; *w && i < size; ++w) data[i++] = std::uint8_t(*w);
    }
  }
  return data;
}

bytes compressed(const bytes& data, int level, int strategy) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
  bytes out(deflateBound(&z, uLong(data.size())));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = uInt(data.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

struct stream_case {
  const char* what;
  int level, strategy;
};
constexpr stream_case k_streams[] = {
    {"dynamic blocks (level 9)", 9, Z_DEFAULT_STRATEGY},
    {"dynamic blocks (level 1)", 1, Z_DEFAULT_STRATEGY},
    {"fixed blocks", 6, Z_FIXED},
    {"stored blocks", 0, Z_DEFAULT_STRATEGY},
    {"codes without matches", 6, Z_HUFFMAN_ONLY},
    {"runs", 6, Z_RLE},
};

TEST(DeflateWalk, PassesWhatZlibInflates) {
  for (const stream_case& c : k_streams) {
    for (const std::size_t size : {std::size_t{1}, std::size_t{300}, std::size_t{70000}}) {
      const bytes data = sample_data(size, 7);
      const bytes stream = compressed(data, c.level, c.strategy);
      EXPECT_TRUE(deflate_blocks_valid(stream.data(), stream.size(), size)) << c.what << ", " << size;
      // One byte fewer allowed than the stream gives.
      EXPECT_FALSE(deflate_blocks_valid(stream.data(), stream.size(), size - 1)) << c.what << ", " << size;
    }
  }
}

// Every bit of the first bytes (block headers and code lengths) flipped,
// bytes overwritten anywhere, and the stream cut short: the walk's verdict
// is zlib's each time.
TEST(DeflateWalk, DamagedStreamsGetZlibsVerdict) {
  std::uint32_t seed = 99;
  const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  std::size_t taken = 0, refused = 0;
  for (const stream_case& c : k_streams) {
    const bytes data = sample_data(5000, 3);
    const bytes stream = compressed(data, c.level, c.strategy);
    std::vector<bytes> damaged;
    for (std::size_t bit = 16; bit < std::min<std::size_t>(stream.size(), 80) * 8; ++bit) {
      damaged.push_back(stream);
      damaged.back()[bit / 8] ^= std::uint8_t(1u << (bit % 8));
    }
    for (int i = 0; i < 600; ++i) {
      damaged.push_back(stream);
      damaged.back()[2 + next() % (stream.size() - 2)] = std::uint8_t(next());
    }
    for (std::size_t cut = 2; cut < stream.size(); cut += 1 + stream.size() / 50)
      damaged.emplace_back(stream.begin(), stream.begin() + std::ptrdiff_t(cut));
    for (const bytes& d : damaged) {
      const bool zlib = zlib_takes_blocks(d, data.size());
      ASSERT_EQ(deflate_blocks_valid(d.data(), d.size(), data.size()), zlib)
          << c.what << ": damaged copy " << (&d - damaged.data());
      ++(zlib ? taken : refused);
    }
  }
  // Both verdicts were met often.
  EXPECT_GT(taken, 500u);
  EXPECT_GT(refused, 500u);
}

}  // namespace
