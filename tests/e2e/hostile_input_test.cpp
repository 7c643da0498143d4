// Small inputs built to cost far more than their size. Each run has an
// address-space ceiling, which a file that costs gigabytes hits; a cost that
// grows faster than the input shows against a run on an input a tenth the
// size (support/cost.h).
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/icon_e2e.h"
#include "support/claimed_frames.h"
#include "support/cost.h"
#include "support/progressive_jpeg.h"
#include "support/sanitizer.h"

namespace {

using icon_e2e::data;

const std::string too_large = "an image may hold at most 268435456 pixels (16384 x 16384)\n";
const std::string icon_too_large = "an icon file cannot address image data beyond 4 GiB\n";
const std::string jpeg_scans =
    "a JPEG file may hold at most 256 scans, covering at most 268435456 blocks of 8 x 8 pixels in all\n";
const std::string file_too_large =
    "an image file may hold at most 536870912 pixels in all its images (2 x 16384 x 16384)\n";
const std::string shared_data = "an image file may not store two images, strips or tiles in the same bytes\n";

// Ten times the input: about 10 times the processor time when the cost is
// linear, about 100 when it is quadratic.
constexpr double k_linear_growth_bound = 30;

cli::result limited(const std::vector<std::string>& args, const std::string& cwd) {
  // The processor-time limit only stops a hang: every run here needs about a
  // second at most, or a hundred times that on a loaded machine under a
  // sanitizer. A sanitizer's shadow memory cannot live under the
  // address-space cap.
  std::vector<std::string> argv{"/usr/bin/prlimit", "--cpu=120",
                                TEST_SHADOW_SANITIZER ? "--core=0" : "--as=1610612736", "--", TAVRENSO_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  return cli::run(argv, cwd);
}

void put16le(std::string& b, std::uint32_t v) {
  for (int i = 0; i < 2; ++i) b += static_cast<char>(v >> (8 * i));
}
void put32le(std::string& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i));
}
void put32be(std::string& b, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) b += static_cast<char>(v >> (8 * i));
}

// An 8-bit RLE bitmap of width x height whose stream only ends the bitmap:
// 60 bytes with its one palette entry.
std::string rle8_bmp(std::uint32_t width, std::uint32_t height) {
  std::string b = "BM";
  put32le(b, 60), put32le(b, 0), put32le(b, 14 + 40 + 4);
  put32le(b, 40), put32le(b, width), put32le(b, height), put16le(b, 1), put16le(b, 8);
  put32le(b, 1), put32le(b, 2), put32le(b, 2835), put32le(b, 2835), put32le(b, 1), put32le(b, 0);
  put32le(b, 0x00FFFFFF);
  return b + std::string("\x00\x01", 2);
}

void put_chunk(std::string& png, const char* type, const std::string& body) {
  put32be(png, static_cast<std::uint32_t>(body.size()));
  const std::string typed = std::string(type, 4) + body;
  png += typed;
  put32be(png, static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

// A complete 1-bit grey PNG of white rows: a few hundred kilobytes at most.
std::string white_png(std::uint32_t width, std::uint32_t height) {
  std::string png("\x89PNG\r\n\x1a\n", 8), ihdr;
  put32be(ihdr, width), put32be(ihdr, height);
  ihdr += std::string("\x01\x00\x00\x00\x00", 5);
  put_chunk(png, "IHDR", ihdr);
  std::string row(1 + (width + 7) / 8, '\xFF');
  row[0] = 0;  // filter None
  z_stream z{};
  deflateInit(&z, 9);
  std::string idat;
  std::vector<unsigned char> out(1 << 16);
  for (std::uint32_t y = 0; y <= height; ++y) {
    z.next_in = reinterpret_cast<Bytef*>(row.data());
    z.avail_in = y < height ? static_cast<uInt>(row.size()) : 0;
    const int flush = y < height ? Z_NO_FLUSH : Z_FINISH;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      idat.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  put_chunk(png, "IDAT", idat);
  put_chunk(png, "IEND", "");
  return png;
}

// An icon of `count` directory entries that all name the same PNG.
std::string shared_entry_icon(const std::string& png, std::uint16_t count) {
  std::string ico;
  put16le(ico, 0), put16le(ico, 1), put16le(ico, count);
  const std::uint32_t at = 6 + 16u * count;
  for (std::uint16_t i = 0; i < count; ++i) {
    ico += std::string("\0\0\0\0", 4);
    put16le(ico, 1), put16le(ico, 32), put32le(ico, static_cast<std::uint32_t>(png.size())), put32le(ico, at);
  }
  return ico + png;
}

// A TIFF of `pages` 8-bit grey pages of side x side over one deflated
// strip: a few bytes a page, each page a full decode of the strip.
std::string shared_strip_tiff(std::uint32_t side, std::uint32_t pages) {
  const std::string flat(std::size_t{side} * side, '\x80');
  uLongf packed_size = compressBound(static_cast<uLong>(flat.size()));
  std::string packed(packed_size, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(flat.data()),
            static_cast<uLong>(flat.size()), 9);
  packed.resize(packed_size);
  std::string t("II*\0", 4);
  put32le(t, static_cast<std::uint32_t>(8 + packed.size()));
  t += packed;
  for (std::uint32_t i = 0; i < pages; ++i) {
    const std::uint32_t next = i + 1 < pages ? static_cast<std::uint32_t>(t.size() + 2 + 9 * 12 + 4) : 0;
    put16le(t, 9);
    const std::uint32_t entries[9][3] = {{256, 4, side}, {257, 4, side}, {258, 3, 8},
                                         {259, 3, 8},    {262, 3, 1},    {273, 4, 8},
                                         {277, 3, 1},    {278, 4, side}, {279, 4, static_cast<std::uint32_t>(packed_size)}};
    for (const auto& e : entries) put16le(t, e[0]), put16le(t, e[1]), put32le(t, 1), put32le(t, e[2]);
    put32le(t, next);
  }
  return t;
}

TEST(HostileInput, CostlyFilesFailAtOnce) {
  struct hostile_case {
    const char* name;
    std::string file;
    std::vector<std::string> args;  // "<f>" stands for the file
    std::string err;
  };
  const std::vector<hostile_case> cases{
      {"rle8.bmp", rle8_bmp(32767, 32767), {"/t:icon", "/i:<f>", "/o:x.ico"}, too_large},
      {"lines.png", white_png(32000, 32000), {"/t:icon", "/i:<f>", "/o:x.ico"}, too_large},
      {"lines.png", white_png(32000, 32000), {"/i:<f>", "/s:out"}, too_large},
      // Each entry would decode the one 16384 x 16384 image again.
      {"shared.ico", shared_entry_icon(white_png(16384, 16384), 3), {"/i:<f>", "/s:out"}, shared_data},
      // 200 pages of 1024 x 1024 in 27 KB: each would inflate the one strip again.
      {"shared.tif", shared_strip_tiff(1024, 200), {"/i:<f>", "/s:out"}, shared_data},
      {"shared.tif", shared_strip_tiff(1024, 200), {"/t:icon", "/i:<f>", "/o:x.ico"}, shared_data},
      // 570 KB: one DC scan and 100 AC scans over 16384 x 16384, each a pass
      // over all its blocks.
      {"scans.jpg", progressive_jpeg::make(16384, 100), {"/i:<f>", "/s:out"}, jpeg_scans},
      {"scans.jpg", progressive_jpeg::make(512, 300), {"/t:icon", "/i:<f>", "/o:x.ico"}, jpeg_scans},
      // Frames of 16384 x 16384, each within the limit of one image, all of
      // them past the limit of one file: refused before the first is decoded.
      {"frames.gif", claimed_frames::gif(claimed_frames::sizes(4, {16384, 16384})), {"/i:<f>", "/s:out"},
       file_too_large},
      {"pages.tif", claimed_frames::tiff(claimed_frames::sizes(3, {16384, 16384})), {"/i:<f>", "/s:out"},
       file_too_large},
      {"entries.ico", claimed_frames::ico(claimed_frames::sizes(3, {16384, 16384})), {"/i:<f>", "/s:out"},
       file_too_large},
      {"frames.gif", claimed_frames::gif(claimed_frames::sizes(4, {16384, 16384})), {"/t:icon", "/i:<f>", "/o:x.ico"},
       file_too_large},
      {"gradient.png", cli::read_file(data("gradient.png")), {"/t:icon", "/i:<f>", "/r:[0]{32767,32767}", "/o:x.ico"},
       too_large},
      // Five entries of 16384 x 16384 take at least 5 GiB: refused from the
      // sizes, before a copy, a second load or any entry is written.
      {"white.png", white_png(16384, 16384), {"/t:icon", "/i:<f>", "/m:[0]<4>", "/o:x.ico"}, icon_too_large},
      {"white.png", white_png(16384, 16384), {"/t:icon2", "/mi:<f><5>", "/o:x.ico"}, icon_too_large},
      {"white.png", white_png(16384, 16384), {"/t:icon", "/i:<f>", "/i:<f>", "/i:<f>", "/i:<f>", "/i:<f>", "/o:x.ico"},
       icon_too_large},
      {"gradient.png", cli::read_file(data("gradient.png")),
       {"/t:icon2", "/i:<f>", "/k", "/r:[0]{4294967295,4294967295}", "/o:x.ico"}, too_large},
  };
  for (const hostile_case& c : cases) {
    SCOPED_TRACE(c.name + (" " + c.args.back()));
    cli::temp_dir dir;
    cli::write_file(dir / c.name, c.file);
    std::filesystem::create_directory(dir / "out");
    std::vector<std::string> args = c.args;
    for (std::string& a : args)
      if (a.find("<f>") != std::string::npos) a.replace(a.find("<f>"), 3, c.name);
    const cli::result r = limited(args, dir.path());
    EXPECT_EQ(r.status, icon_e2e::failed) << r.err;
    EXPECT_EQ(r.err, c.err);
    std::vector<std::string> expected{c.name, "out"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(icon_e2e::listing(dir.path()), expected);
  }
}

// ---- many frames, and files whose bytes 4 and 5 are no image count

// A GIF of `count` one-pixel images.
std::string many_frame_gif(std::uint32_t count) {
  std::string g = "GIF89a";
  put16le(g, 1), put16le(g, 1);
  g += std::string("\x80\x00\x00", 3);                   // two-colour global table
  g += std::string("\x00\x00\x00\xff\xff\xff", 6);
  for (std::uint32_t i = 0; i < count; ++i) {
    g += ',';
    put16le(g, 0), put16le(g, 0), put16le(g, 1), put16le(g, 1);
    g += std::string("\x00\x02\x02\x44\x01\x00", 6);  // clear, index 0, end
  }
  return g + ';';
}

// A TIFF of one 8-bit grey page per size.
std::string many_page_tiff(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& sizes) {
  std::string t("II*\0", 4);
  put32le(t, 8);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const std::uint32_t w = sizes[i].first, h = sizes[i].second;
    const std::uint32_t ifd = static_cast<std::uint32_t>(t.size());
    const std::uint32_t pixels = ifd + 2 + 9 * 12 + 4;
    const std::uint32_t next = i + 1 < sizes.size() ? pixels + w * h : 0;
    put16le(t, 9);
    const std::uint32_t entries[9][3] = {{256, 4, w},      {257, 4, h}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
                                         {273, 4, pixels}, {277, 3, 1}, {278, 4, h}, {279, 4, w * h}};
    for (const auto& e : entries) put16le(t, e[0]), put16le(t, e[1]), put32le(t, 1), put32le(t, e[2]);
    put32le(t, next);
    t += std::string(w * h, '\x80');
  }
  return t;
}

std::vector<std::string> names_of(const std::string& stem, const std::vector<std::string>& sizes) {
  std::vector<std::string> names;
  for (const std::string& size : sizes) names.push_back(stem + "_" + size + ".png");
  std::sort(names.begin(), names.end());
  return names;
}

// A GIF ("gif") or TIFF (any other kind) of `frames` 1x1 frames.
std::string many_one_pixel_frames(const std::string& kind, std::uint32_t frames) {
  return kind == "gif" ? many_frame_gif(frames)
                       : many_page_tiff(std::vector<std::pair<std::uint32_t, std::uint32_t>>(frames, {1, 1}));
}

TEST(HostileInput, ManyFramesSplitInLinearTime) {
  constexpr std::uint32_t frames = 12000;
  for (const std::string kind : {"gif", "tiff"}) {
    SCOPED_TRACE(kind);
    cli::temp_dir dir;
    const std::string small = "small." + kind, big = "many." + kind;
    cli::write_file(dir / small, many_one_pixel_frames(kind, frames / 10));
    cli::write_file(dir / big, many_one_pixel_frames(kind, frames));
    const auto split = [&](const std::string& file, const std::string& out) {
      std::filesystem::remove_all(dir / out);
      std::filesystem::create_directory(dir / out);
      return limited({"/i:" + file, "/s:" + out}, dir.path());
    };
    const test_support::cost_growth g = test_support::cost_growth_of([&] { return split(small, "small"); },
                                                                     [&] { return split(big, "out"); });
    ASSERT_EQ(g.small.status, 0) << g.small.err;
    ASSERT_EQ(g.big.status, 0) << g.big.err;
    EXPECT_LT(g.ratio, k_linear_growth_bound) << "processor time: " << g.times;
    std::vector<std::string> sizes{"1x1"};
    for (std::uint32_t n = 2; n <= frames; ++n) sizes.push_back("1x1_" + std::to_string(n));
    EXPECT_EQ(icon_e2e::listing(dir / "out"), names_of("many", sizes));
  }
}

// /mi opens the file anew for every copy: a copy must not cost a read and a
// walk of all its frames again, or 6,000 copies of a 12,000-frame file take
// minutes. Ten times the frames and the copies: ten times the cost, not a
// hundred.
TEST(HostileInput, ManyCopiesOfAManyFrameFileLoadInLinearTime) {
  constexpr std::uint32_t frames = 12000, copies = 6000;
  for (const std::string kind : {"gif", "tiff"}) {
    SCOPED_TRACE(kind);
    cli::temp_dir dir;
    const std::string small = "small." + kind, big = "many." + kind;
    cli::write_file(dir / small, many_one_pixel_frames(kind, frames / 10));
    cli::write_file(dir / big, many_one_pixel_frames(kind, frames));
    const auto load = [&](const std::string& file, std::uint32_t n, const std::string& out) {
      return limited({"/t:icon", "/mi:" + file + "<" + std::to_string(n) + ">", "/o:" + out}, dir.path());
    };
    const test_support::cost_growth g = test_support::cost_growth_of(
        [&] { return load(small, copies / 10, "small.ico"); }, [&] { return load(big, copies, "x.ico"); });
    ASSERT_EQ(g.small.status, 0) << g.small.err;
    ASSERT_EQ(g.big.status, 0) << g.big.err;
    EXPECT_LT(g.ratio, k_linear_growth_bound) << "processor time: " << g.times;
    const std::string icon = cli::read_file(dir / "x.ico");
    ASSERT_GE(icon.size(), 6u);
    EXPECT_EQ(static_cast<unsigned char>(icon[4]) | static_cast<unsigned char>(icon[5]) << 8, copies);
  }
}

// Only an icon or cursor counts its images in bytes 4 and 5.
TEST(HostileInput, NonIconsSplitByTheirFrames) {
  cli::temp_dir dir;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pages;
  std::vector<std::string> sizes;
  for (std::uint32_t n = 1; n <= 12; ++n) {
    pages.push_back({n, 2});
    sizes.push_back(std::to_string(n) + "x2");
  }
  cli::write_file(dir / "pages.tif", many_page_tiff(pages));  // bytes 4 and 5 read 8
  std::filesystem::copy_file(data("gradient.bmp"), dir / "small.bmp");  // bytes 4 and 5 read 0
  for (const auto& [file, expected] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"pages.tif", names_of("pages", sizes)}, {"small.bmp", names_of("small", {"64x48"})}}) {
    std::filesystem::create_directory(dir / "out");
    const cli::result r = cli::tavrenso({"/i:" + file, "/s:out"}, dir.path());
    EXPECT_EQ(r.status, 0) << file << ": " << r.err;
    EXPECT_EQ(icon_e2e::listing(dir / "out"), expected) << file;
    std::filesystem::remove_all(dir / "out");
  }
  // Page 12, checked by an independent reader.
  std::filesystem::create_directory(dir / "out");
  ASSERT_EQ(cli::tavrenso({"/i:pages.tif", "/s:out"}, dir.path()).status, 0);
  const cli::result same = icon_e2e::check_same(dir / "out/pages_12x2.png", dir / "pages.tif", 11);
  EXPECT_EQ(same.status, 0) << same.err;
}

// A side that rounds to 0 under /k stays 1, so a thin image still scales.
TEST(HostileInput, KeepAspectNeverGivesAZeroSide) {
  cli::temp_dir dir;
  const cli::result r = cli::tavrenso(
      {"/t:icon", "/i:" + data("gradient.png"), "/c:[0]{0,0,1,48}", "/k", "/r:[0]{16,16}", "/o:x.ico"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const cli::result check =
      icon_e2e::check_icon(dir / "x.ico", "png", {{1, 16, data("gradient.png"), 0, {0, 0, 1, 48}}});
  EXPECT_EQ(check.status, 0) << check.err;
}

}  // namespace
