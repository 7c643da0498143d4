// The PNG decoder's fast path gives libpng's verdict and libpng's pixels:
// on every PNG fixture, on images of every filter type, and on damaged
// image data (which it leaves to libpng).
#include <zlib.h>

#include <dirent.h>

#include <functional>

#include "codec_test_support.h"
#include "imaging/codecs/png_glue.h"
#include "support/png_differential.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace codec_test {
namespace {

using namespace platform::imaging;
using codec_detail::png_route;
using codec_detail::png_target;

constexpr png_target k_targets[] = {png_target::native, png_target::bgra};

void expect_routes_agree(const byte_vector& png, const std::string& what) {
  for (const png_target target : k_targets) {
    EXPECT_EQ(png_differential::routes_differ(png.data(), png.size(), target), "")
        << what << (target == png_target::bgra ? " as BGRA" : " native");
  }
}

// S_OK when the fast path decodes the file, S_FALSE when it leaves it.
HRESULT fast_only(const byte_vector& png, png_target target) {
  pixel_buffer frame;
  return codec_detail::decode_png(png.data(), png.size(), target, frame, png_route::fast_only);
}

void find_pngs(const std::string& dir, std::vector<std::string>& out) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    if (e->d_type == DT_DIR) {
      find_pngs(path, out);
    } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
      out.push_back(path);
    }
  }
  closedir(d);
}

TEST(PngFastPath, EveryFixtureDecodesAsLibpngDoes) {
  std::vector<std::string> files;
  find_pngs(TEST_DATA_DIR, files);
  ASSERT_GE(files.size(), 25u);  // the fixtures are there
  for (const std::string& f : files) expect_routes_agree(read_file(f), f);
}

TEST(PngFastPath, TakesTheCommonKindsAndLeavesTheRest) {
  const struct {
    const char* file;
    bool native, bgra;  // taken by the fast path
  } cases[] = {
      {"png_gray8.png", true, true},       {"png_gray8_trns.png", true, true}, {"png_ga8.png", true, true},
      {"png_rgb8.png", true, true},        {"png_rgb8_trns.png", true, true},  {"png_rgba8.png", true, true},
      {"png_pillow_rgba.png", true, true}, {"png_pal8.png", true, true},      {"png_pal8_short.png", true, true},
      {"png_pal4_trns.png", true, false},  {"png_gray2.png", true, false},    {"png_gray2_trns.png", false, false},
      {"png_rgba8_adam7.png", false, false}, {"png_rgba16.png", false, false}, {"png_gray16.png", false, false},
  };
  for (const auto& c : cases) {
    const byte_vector png = fixture(c.file);
    EXPECT_EQ(fast_only(png, png_target::native), c.native ? S_OK : S_FALSE) << c.file;
    EXPECT_EQ(fast_only(png, png_target::bgra), c.bgra ? S_OK : S_FALSE) << c.file;
  }
}

// Noise over a gradient, so that every filter meets carries and wraps.
pixel_buffer test_image(const GUID& format, std::uint32_t bytes_per_pixel, std::uint32_t w, std::uint32_t h) {
  pixel_buffer b;
  b.width = w;
  b.height = h;
  b.format = format;
  b.stride = std::size_t(w) * bytes_per_pixel;
  b.pixels.resize(b.stride * h);
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < b.pixels.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    b.pixels[i] = std::uint8_t((i % b.stride) * 3 + (i / b.stride) * 5 + ((seed >> 16) & 0x1F));
  }
  if (format == GUID_WICPixelFormat8bppIndexed) {
    for (std::uint32_t i = 0; i < 200; ++i) b.palette.push_back(colour(i) & (i % 3 ? 0xFFFFFFFFu : 0x80FFFFFFu));
  }
  return b;
}

byte_vector encode_png(const pixel_buffer& image, std::uint8_t filter) {
  encode_options options;
  options.png_filter = filter;
  byte_vector out;
  EXPECT_EQ(png_encoder.encode(view_of(image), options, out), S_OK);
  return out;
}

// Every filter type, written by the encoder's own writer (filters 1-5) and
// by libpng (6: its choice per row), reads back as the source through
// libpng alone and through the fast path.
TEST(PngFastPath, EveryFilterAndLayoutAsLibpng) {
  const struct {
    const GUID* format;
    std::uint32_t bytes_per_pixel;
  } layouts[] = {{&GUID_WICPixelFormat32bppBGRA, 4},
                 {&GUID_WICPixelFormat24bppBGR, 3},
                 {&GUID_WICPixelFormat8bppGray, 1},
                 {&GUID_WICPixelFormat8bppIndexed, 1}};
  for (const auto& l : layouts) {
    const pixel_buffer image = test_image(*l.format, l.bytes_per_pixel, 67, 41);
    for (std::uint8_t filter = 1; filter <= 6; ++filter) {  // None, Sub, Up, Average, Paeth, all five
      const byte_vector png = encode_png(image, filter);
      const std::string what = format_name(*l.format) + " filter " + std::to_string(filter);
      expect_routes_agree(png, what);
      EXPECT_EQ(fast_only(png, png_target::bgra), S_OK) << what;
      pixel_buffer back;
      ASSERT_EQ(codec_detail::decode_png(png.data(), png.size(), png_target::native, back, png_route::libpng_only),
                S_OK);
      EXPECT_TRUE(back.pixels == image.pixels) << what;
    }
  }
}

void put_be32(byte_vector& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (24 - 8 * i)));
}

void add_chunk(byte_vector& out, const char* type, const byte_vector& body) {
  put_be32(out, std::uint32_t(body.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  put_be32(out, std::uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// A PNG around a zlib stream given as it is, split into IDAT chunks of
// `chunk` bytes; RGBA unless a depth, colour type and palette are given.
byte_vector make_png(std::uint32_t w, std::uint32_t h, const byte_vector& stream, std::size_t chunk,
                     std::uint8_t depth = 8, std::uint8_t colour_type = 6, const byte_vector& palette = {}) {
  static const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  byte_vector png(signature, signature + 8);
  byte_vector ihdr;
  put_be32(ihdr, w);
  put_be32(ihdr, h);
  ihdr.insert(ihdr.end(), {depth, colour_type, 0, 0, 0});
  add_chunk(png, "IHDR", ihdr);
  if (!palette.empty()) add_chunk(png, "PLTE", palette);
  for (std::size_t at = 0; at < stream.size(); at += chunk)
    add_chunk(png, "IDAT", byte_vector(stream.begin() + at, stream.begin() + std::min(stream.size(), at + chunk)));
  add_chunk(png, "IEND", {});
  return png;
}

// Filtered rows: filter byte `filter`, then w RGBA pixels repeating every
// 250 pixels (so that the stream holds distances of 1000 bytes).
byte_vector rows_of(std::uint32_t w, std::uint32_t h, std::uint8_t filter) {
  byte_vector raw;
  for (std::uint32_t y = 0; y < h; ++y) {
    raw.push_back(filter);
    for (std::uint32_t x = 0; x < w * 4; ++x) raw.push_back(std::uint8_t((x % 1000) * 7 + (x % 1000) / 9 + y % 3));
  }
  return raw;
}

byte_vector deflated(const byte_vector& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  byte_vector out(size);
  EXPECT_EQ(compress2(out.data(), &size, raw.data(), uLong(raw.size()), 6), Z_OK);
  out.resize(size);
  return out;
}

TEST(PngFastPath, DamagedOrUnusualDataGetsLibpngsVerdict) {
  constexpr std::uint32_t w = 300, h = 20;
  const byte_vector raw = rows_of(w, h, 4);
  const byte_vector stream = deflated(raw);
  const struct {
    const char* what;
    std::function<byte_vector()> make;
    HRESULT fast;  // S_OK taken, S_FALSE left to libpng
  } cases[] = {
      {"clean, one chunk", [&] { return make_png(w, h, stream, stream.size()); }, S_OK},
      {"clean, many chunks", [&] { return make_png(w, h, stream, 97); }, S_OK},
      {"a data byte flipped, CRC stale",
       [&] {
         byte_vector png = make_png(w, h, stream, stream.size());
         png[33 + 8 + stream.size() / 2] ^= 0x10;
         return png;
       },
       S_FALSE},
      {"a data byte flipped, CRC right",
       [&] {
         byte_vector s = stream;
         s[s.size() / 2] ^= 0x10;
         return make_png(w, h, s, s.size());
       },
       S_FALSE},
      {"Adler-32 wrong",
       [&] {
         byte_vector s = stream;
         s.back() ^= 1;
         return make_png(w, h, s, s.size());
       },
       S_FALSE},
      {"stream cut short", [&] { return make_png(w, h, byte_vector(stream.begin(), stream.end() - 40), 500); },
       S_FALSE},
      {"bytes after the stream",
       [&] {
         byte_vector s = stream;
         s.insert(s.end(), {1, 2, 3});
         return make_png(w, h, s, s.size());
       },
       S_FALSE},
      {"one row too few", [&] { return make_png(w, h + 1, stream, stream.size()); }, S_FALSE},
      {"one row too many", [&] { return make_png(w, h - 1, stream, stream.size()); }, S_FALSE},
      // Bits past the last pixel of a packed row are cleared, as libpng does.
      {"packed rows with set padding bits",
       [&] { return make_png(9, 2, deflated({0, 0xFF, 0xFF, 0, 0x55, 0xFF}), 100, 1, 3, {0, 0, 0, 255, 255, 255}); },
       S_OK},
      // libpng reads what the fast path left, keeping padding bits as found.
      {"packed rows, more data than rows",
       [&] { return make_png(9, 1, deflated({0, 0xFF, 0xFF, 0, 0x55, 0xFF}), 100, 1, 3, {0, 0, 0, 255, 255, 255}); },
       S_FALSE},
      {"unknown filter type",
       [&] {
         byte_vector r = raw;
         r[(w * 4 + 1) * 7] = 5;
         return make_png(w, h, deflated(r), 4096);
       },
       S_FALSE},
      // A header declaring a 512-byte window over distances of 1000:
      // zlib refuses what libdeflate would take.
      {"window smaller than the distances",
       [&] {
         byte_vector s = stream;
         s[0] = 0x18;
         s[1] = std::uint8_t(31 - (0x18 * 256) % 31);
         return make_png(w, h, s, s.size());
       },
       S_FALSE},
  };
  for (const auto& c : cases) {
    const byte_vector png = c.make();
    expect_routes_agree(png, c.what);
    EXPECT_EQ(fast_only(png, png_target::native), c.fast) << c.what;
  }
}

// Deflate streams at the edges of what zlib takes (tests/scripts/deflate_pngs.py):
// more than 286 literal/length or 30 distance codes, repeated code lengths
// past the declared codes or before any, the fixed code's reserved symbols,
// and their valid neighbours; two of more than 1 MiB of rows, which are
// walked beside the inflation. libdeflate inflates several of the bad ones;
// the fast path must leave them to libpng, and take the good ones. Pillow
// judges too.
TEST(PngFastPath, DeflateEdgesGetZlibsVerdict) {
  test_support::temp_dir dir;
  const test_support::run_result made =
      test_support::python({std::string(TEST_SCRIPTS_DIR) + "/deflate_pngs.py", dir.path()});
  ASSERT_EQ(made.status, 0) << made.err;
  std::vector<std::string> files;
  find_pngs(dir.path(), files);
  ASSERT_EQ(files.size(), 21u);
  for (const std::string& path : files) {
    const std::string name = path.substr(path.rfind('/') + 1);
    const bool good = name.compare(0, 3, "ok_") == 0;
    const byte_vector png = read_file(path);
    pixel_buffer reference;
    const HRESULT libpng =
        codec_detail::decode_png(png.data(), png.size(), png_target::native, reference, png_route::libpng_only);
    EXPECT_EQ(SUCCEEDED(libpng), good) << name;
    expect_routes_agree(png, name);
    EXPECT_EQ(fast_only(png, png_target::native), good ? S_OK : S_FALSE) << name;
    const test_support::run_result pillow =
        test_support::python({std::string(TEST_SCRIPTS_DIR) + "/pil_frames.py", path});
    EXPECT_EQ(pillow.status == 0, good) << name << ": Pillow " << pillow.err;
    if (good && SUCCEEDED(libpng)) {
      const std::vector<rgba_image> frames = pillow_frames(path);
      ASSERT_EQ(frames.size(), 1u) << name;
      EXPECT_TRUE(to_rgba8(reference) == frames[0]) << name;
    }
  }
}

// Images of 32 MiB of rows or more are undone on every core, each row a
// little behind the row above: rows of every filter type in turn, and an
// unknown type far down, which leaves the file to libpng.
TEST(PngFastPath, BigImagesOnEveryCoreAsLibpng) {
  constexpr std::uint32_t w = 2900, h = 2900;
  const std::size_t line = std::size_t(w) * 4 + 1;
  byte_vector raw = rows_of(w, h, 0);
  for (std::uint32_t y = 0; y < h; ++y) raw[y * line] = std::uint8_t(y % 5);
  ASSERT_GE(raw.size(), std::size_t{32} << 20);
  const byte_vector png = make_png(w, h, deflated(raw), 1 << 16);
  expect_routes_agree(png, "every filter in turn");
  EXPECT_EQ(fast_only(png, png_target::native), S_OK);

  raw[2000 * line] = 5;
  const byte_vector bad = make_png(w, h, deflated(raw), 1 << 16);
  expect_routes_agree(bad, "unknown filter type in row 2000");
  EXPECT_EQ(fast_only(bad, png_target::native), S_FALSE);
}

}  // namespace
}  // namespace codec_test
