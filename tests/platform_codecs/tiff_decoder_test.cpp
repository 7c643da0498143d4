/*
 * Tests the TIFF decoder against fixture files and against small files built by hand. A table
 * pairs each fixture frame with the pixel format the decoder must report and a way to compare its
 * pixels with Pillow's decoding of the same frame. Decoded files are cached by path, so the three
 * rows for multipage.tif share one decode. Two little-endian writers build the hand-made files:
 * make_tiff writes one directory followed by its pixels, and tiff_pages writes the data first and
 * chains several directories after it. These files drive checks of error codes for oversized,
 * truncated or unsupported images, of refusing strips or tiles that share bytes, and of header
 * sniffing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "jpeg_gif_tiff_support.h"

namespace {

using namespace platform::imaging;
using namespace jgt_test;

// How a decoded frame is held against Pillow's.
enum class compare {
  rgba,     // 8-bit view of ours vs Pillow's RGBA
  raw,      // our bytes vs Pillow's bytes in `mode` (same channel order)
  premul,   // our PBGRA vs Pillow's RGBa (premultiplied), B and R swapped
  words,    // our 16-bit samples vs Pillow's 16-bit grey
  wide,     // our 16-bit samples vs 257 x Pillow's 8-bit ones in `mode`
  high,     // the high bytes of our 16-bit samples vs Pillow's 8-bit ones
};

// One fixture frame to check: the format the decoder must report, how to compare it, the Pillow
// mode used by raw, premul, wide and high (rgba always asks Pillow for RGBA), and the largest
// per-byte difference allowed; words, wide and high compare exactly and ignore tolerance.
struct tiff_case {
  const char* file;
  int frame;
  const GUID* format;
  compare how;
  const char* mode;
  int tolerance;
};

// JPEG-compressed cases allow a difference of 2 per byte and the associated-alpha case 1; every
// other case must match exactly.
const tiff_case tiff_cases[] = {
    {"tiff/gray8.tif", 0, &GUID_WICPixelFormat8bppGray, compare::rgba, "", 0},
    {"tiff/gray8_miniswhite.tif", 0, &GUID_WICPixelFormat8bppGray, compare::rgba, "", 0},
    {"tiff/bw1.tif", 0, &GUID_WICPixelFormatBlackWhite, compare::rgba, "", 0},
    {"tiff/bw1_miniswhite.tif", 0, &GUID_WICPixelFormatBlackWhite, compare::rgba, "", 0},
    {"tiff/gray2.tif", 0, &GUID_WICPixelFormat2bppGray, compare::rgba, "", 0},
    {"tiff/gray4.tif", 0, &GUID_WICPixelFormat4bppGray, compare::rgba, "", 0},
    {"tiff/gray16.tif", 0, &GUID_WICPixelFormat16bppGray, compare::words, "", 0},
    {"tiff/gray16_be.tif", 0, &GUID_WICPixelFormat16bppGray, compare::words, "", 0},
    {"tiff/palette4.tif", 0, &GUID_WICPixelFormat4bppIndexed, compare::rgba, "", 0},
    {"tiff/palette8.tif", 0, &GUID_WICPixelFormat8bppIndexed, compare::rgba, "", 0},
    {"tiff/rgb8.tif", 0, &GUID_WICPixelFormat24bppBGR, compare::rgba, "", 0},
    {"tiff/rgb8_lzw.tif", 0, &GUID_WICPixelFormat24bppBGR, compare::rgba, "", 0},
    {"tiff/rgb8_deflate.tif", 0, &GUID_WICPixelFormat24bppBGR, compare::rgba, "", 0},
    {"tiff/rgb8_packbits.tif", 0, &GUID_WICPixelFormat24bppBGR, compare::rgba, "", 0},
    {"tiff/rgb8_planar.tif", 0, &GUID_WICPixelFormat24bppBGR, compare::rgba, "", 0},
    {"tiff/rgb8_strips.tif", 0, &GUID_WICPixelFormat24bppBGR, compare::rgba, "", 0},
    {"tiff/rgb8_tiled.tif", 0, &GUID_WICPixelFormat24bppBGR, compare::rgba, "", 0},
    {"tiff/rgb8_jpeg.tif", 0, &GUID_WICPixelFormat24bppBGR, compare::rgba, "", 2},
    {"tiff/ycbcr_jpeg.tif", 0, &GUID_WICPixelFormat32bppRGBA, compare::raw, "RGBA", 2},
    {"tiff/ycbcr_jpeg_strips.tif", 0, &GUID_WICPixelFormat32bppRGBA, compare::raw, "RGBA", 2},
    {"tiff/rgba8.tif", 0, &GUID_WICPixelFormat32bppBGRA, compare::rgba, "", 0},
    {"tiff/graya8.tif", 0, &GUID_WICPixelFormat32bppBGRA, compare::rgba, "", 0},
    {"tiff/rgba8_assoc.tif", 0, &GUID_WICPixelFormat32bppPBGRA, compare::premul, "RGBa", 1},
    {"tiff/rgb16.tif", 0, &GUID_WICPixelFormat48bppRGB, compare::wide, "RGB", 0},
    {"tiff/rgb16_be.tif", 0, &GUID_WICPixelFormat48bppRGB, compare::wide, "RGB", 0},
    {"tiff/rgba16.tif", 0, &GUID_WICPixelFormat64bppRGBA, compare::wide, "RGBA", 0},
    {"tiff/cmyk8.tif", 0, &GUID_WICPixelFormat32bppCMYK, compare::raw, "CMYK", 0},
    {"tiff/cmyk16.tif", 0, &GUID_WICPixelFormat64bppCMYK, compare::high, "CMYK", 0},
    {"tiff/multipage.tif", 0, &GUID_WICPixelFormat8bppGray, compare::rgba, "", 0},
    {"tiff/multipage.tif", 1, &GUID_WICPixelFormat24bppBGR, compare::rgba, "", 0},
    {"tiff/multipage.tif", 2, &GUID_WICPixelFormat32bppBGRA, compare::rgba, "", 0},
};

TEST(TiffDecoder, MatchesPillowForEveryVariant) {
  std::map<std::string, decoded> files;
  for (const auto& c : tiff_cases) {
    SCOPED_TRACE(std::string(c.file) + " frame " + std::to_string(c.frame));
    auto it = files.find(c.file);
    // Decode each file at most once and reuse the result for later rows naming the same path.
    if (it == files.end()) it = files.emplace(c.file, decode_all(tiff_decoder, fixture(c.file))).first;
    const decoded& d = it->second;
    ASSERT_EQ(d.open, S_OK);
    ASSERT_LT(std::uint32_t(c.frame), d.count);
    ASSERT_EQ(d.results[c.frame], S_OK);
    const pixel_buffer& f = d.frames[c.frame];
    EXPECT_EQ(f.format, *c.format) << codec_test::format_name(f.format);
    expect_consistent(f);

    const std::string path = codec_test::fixture_path(c.file);
    // The rgba kind asks Pillow for RGBA to match to_rgba8; the other kinds pass the case's mode,
    // and words passes an empty mode so Pillow keeps its own 16-bit grey mode.
    const pillow_image p = pillow_frame(path, c.frame, c.how == compare::rgba ? "RGBA" : c.mode);
    ASSERT_EQ(p.width, f.width);
    ASSERT_EQ(p.height, f.height);
    // Bytes per pixel of Pillow's output, derived from its total size; for example, 48 bytes for a
    // 4 x 3 RGBA frame gives 4.
    const std::size_t channels = p.width ? p.bytes.size() / (std::size_t{p.width} * p.height) : 0;
    switch (c.how) {
      case compare::rgba:
        EXPECT_LE(max_difference(codec_test::to_rgba8(f).pixels, p.bytes), c.tolerance);
        break;
      case compare::raw:
        // Our rows are packed to width x channels bytes and compared byte for byte, so the channel
        // order must already match the Pillow mode.
        EXPECT_LE(max_difference(packed_rows(f, f.width * channels), p.bytes), c.tolerance);
        break;
      case compare::premul: {
        auto ours = packed_rows(f, f.width * 4u);
        // Swap bytes 0 and 2 of each pixel to turn PBGRA into the RGBa order Pillow returns.
        for (std::size_t i = 0; i < ours.size(); i += 4) std::swap(ours[i], ours[i + 2]);
        EXPECT_LE(max_difference(ours, p.bytes), c.tolerance);
        break;
      }
      case compare::words: {
        auto theirs = p.bytes;
        // Pillow reports big-endian 16-bit grey as I;16B; its byte pairs are swapped so they line
        // up with ours before both are read as words.
        if (p.mode == "I;16B")
          for (std::size_t i = 0; i + 1 < theirs.size(); i += 2) std::swap(theirs[i], theirs[i + 1]);
        EXPECT_EQ(words(packed_rows(f, f.width * 2u)), words(theirs));
        break;
      }
      case compare::wide: {
        // Our frame has two bytes per channel against Pillow's one, and each 8-bit Pillow sample v
        // must equal our sample as exactly 257 x v, for example 0x80 becomes 0x8080.
        const auto ours = words(packed_rows(f, f.width * 2u * channels));
        ASSERT_EQ(ours.size(), p.bytes.size());
        for (std::size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(ours[i], 257u * p.bytes[i]) << "sample " << i;
        break;
      }
      case compare::high: {
        const auto ours = words(packed_rows(f, f.width * 2u * channels));
        ASSERT_EQ(ours.size(), p.bytes.size());
        // Only the high byte is checked, so 0x80FF passes against Pillow's 128.
        for (std::size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(ours[i] >> 8, p.bytes[i]) << "sample " << i;
        break;
      }
    }
  }
}

TEST(TiffDecoder, ReadsPagesAndResolution) {
  const decoded pages = decode_all(tiff_decoder, fixture("tiff/multipage.tif"));
  ASSERT_EQ(pages.open, S_OK);
  ASSERT_EQ(pages.count, 3u);
  // Width and height of each of the three pages of multipage.tif, in page order.
  const std::uint32_t sizes[][2] = {{5, 4}, {7, 3}, {4, 6}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pages.frames[i].width, sizes[i][0]);
    EXPECT_EQ(pages.frames[i].height, sizes[i][1]);
  }
  const decoded rgb = decode_all(tiff_decoder, fixture("tiff/rgb8.tif"));
  ASSERT_EQ(rgb.results.at(0), S_OK);
  // rgb8.tif records 150 dots per inch on both axes.
  EXPECT_DOUBLE_EQ(rgb.frames[0].dpi_x, 150.0);
  EXPECT_DOUBLE_EQ(rgb.frames[0].dpi_y, 150.0);
}

// ---- a small little-endian TIFF writer for hand-made cases
struct ifd_entry {
  // Twelve bytes on disk: tag and type as two bytes each, count and value as four each, all
  // little-endian.
  std::uint16_t tag, type;
  std::uint32_t count, value;  // value or offset, as written
};

// The header points to the first directory at offset 8; the directory holds the entry count, the
// entries and a zero next-directory offset, and the pixels follow it.
byte_vector make_tiff(std::vector<ifd_entry> entries, const byte_vector& pixels) {
  byte_vector b{'I', 'I', 42, 0, 8, 0, 0, 0};
  // Pixels start after the 8-byte header, the 2-byte count, 12 bytes per entry and the 4-byte next
  // offset; gray_tiff's 9 entries give 8 + 2 + 108 + 4 = 122.
  const std::uint32_t pixel_at = 8 + 2 + 12 * std::uint32_t(entries.size()) + 4;
  // Appends v as n little-endian bytes.
  auto put = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
  };
  put(std::uint32_t(entries.size()), 2);
  for (auto& e : entries) {
    // Entries are written in the order given, without sorting.
    if (e.tag == 273 && e.value == 0) e.value = pixel_at;  // strip offset: the pixels below
    put(e.tag, 2), put(e.type, 2), put(e.count, 4), put(e.value, 4);
  }
  put(0, 4);
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// TIFF field type codes for 16-bit and 32-bit unsigned values.
constexpr std::uint16_t SHORT = 3, LONG = 4;

// A grey image of the given size whose one strip holds `bytes` bytes.
byte_vector gray_tiff(std::uint32_t width, std::uint32_t height, std::uint32_t bytes,
                      std::uint32_t bits = 8, std::uint32_t samples = 1) {
  // Width 256, height 257, bits per sample 258, compression 259 = 1 (none), photometric 262 = 1
  // (black is zero), strip offset 273, samples per pixel 277, rows per strip 278 = the whole
  // height, strip byte count 279; the one strip holds `bytes` copies of 0x80.
  return make_tiff({{256, LONG, 1, width},
                    {257, LONG, 1, height},
                    {258, SHORT, 1, bits},
                    {259, SHORT, 1, 1},
                    {262, SHORT, 1, 1},
                    {273, LONG, 1, 0},
                    {277, SHORT, 1, samples},
                    {278, LONG, 1, height},
                    {279, LONG, 1, bytes}},
                   byte_vector(bytes, 0x80));
}

// Every hand-made file opens with one page, and each is refused only by its frame result: the
// limits on size, held data and sample depth apply when the frame is decoded.
TEST(TiffDecoder, HandMadeFilesGiveTheirCodes) {
  const struct {
    const char* what;
    byte_vector file;
    HRESULT result;
  } cases[] = {
      {"plain 3x2 grey", gray_tiff(3, 2, 6), S_OK},
      {"wider than any side we take", gray_tiff(100000, 1, 16), WINCODEC_ERR_BADHEADER},
      {"16385 x 16384, one pixel past the limit", gray_tiff(16385, 16384, 16), WINCODEC_ERR_IMAGESIZEOUTOFRANGE},
      {"16384 x 16384 claimed, 16 bytes held", gray_tiff(16384, 16384, 16), WINCODEC_ERR_BADIMAGE},
      {"12-bit samples", gray_tiff(2, 2, 6, 12), WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const decoded d = decode_all(tiff_decoder, c.file);
    ASSERT_EQ(d.open, S_OK);
    ASSERT_EQ(d.count, 1u);
    EXPECT_EQ(d.results[0], c.result);
    if (d.results[0] == S_OK) expect_consistent(d.frames[0]);
  }
  // float32.tif opens, but its frame is refused as an unsupported pixel format.
  EXPECT_EQ(decode_all(tiff_decoder, fixture("tiff/float32.tif")).results.at(0),
            WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT);
  // A first-directory offset of 200 lies past the 8-byte file, so the open itself fails.
  EXPECT_EQ(decode_all(tiff_decoder, byte_vector{'I', 'I', 42, 0, 200, 0, 0, 0}).open,
            WINCODEC_ERR_BADHEADER);

  std::unique_ptr<image_decoder> dec;
  // Asking for frame 1 of a one-page file reports the frame as missing.
  ASSERT_EQ(tiff_decoder.open(std::make_shared<const byte_vector>(fixture("tiff/gray8.tif")), dec), S_OK);
  pixel_buffer frame;
  EXPECT_EQ(dec->decode_frame(1, frame), WINCODEC_ERR_FRAMEMISSING);
}

// Pages given by their entries (offsets as written) over `data`, which the
// file holds from offset 8 on.
byte_vector tiff_pages(const std::vector<std::vector<ifd_entry>>& pages, const byte_vector& data) {
  // The header's directory offset starts at 0 and is patched once the first directory is placed
  // after the data; each later directory's offset goes into the previous directory's last four
  // bytes, so pages chain in order and the last one ends with 0.
  byte_vector b{'I', 'I', 42, 0, 0, 0, 0, 0};
  b.insert(b.end(), data.begin(), data.end());
  auto put = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
  };
  std::size_t link = 4;  // where the next directory's offset goes
  for (auto entries : pages) {
    // Entries are sorted by tag, as TIFF requires within a directory, so callers may append strip
    // entries in any order.
    std::sort(entries.begin(), entries.end(), [](const ifd_entry& x, const ifd_entry& y) { return x.tag < y.tag; });
    // Write the current end of the file, where this directory begins, into the pending link.
    for (int i = 0; i < 4; ++i) b[link + i] = std::uint8_t(b.size() >> (8 * i));
    put(std::uint32_t(entries.size()), 2);
    for (const auto& e : entries) put(e.tag, 2), put(e.type, 2), put(e.count, 4), put(e.value, 4);
    link = b.size();
    put(0, 4);
  }
  return b;
}

// An 8-bit grey page of width x height in strips of `rows` rows; a page of
// one strip has it at offset 8, others need their strip entries added.
std::vector<ifd_entry> page_at_8(std::uint32_t width, std::uint32_t height, std::uint32_t rows) {
  // Ceiling division: height 4 in strips of 2 rows gives 2 strips.
  const std::uint32_t strips = (height + rows - 1) / rows;
  std::vector<ifd_entry> page{{256, LONG, 1, width}, {257, LONG, 1, height}, {258, SHORT, 1, 8},
                              {259, SHORT, 1, 1},    {262, SHORT, 1, 1},      {277, SHORT, 1, 1},
                              {278, LONG, 1, rows}};
  // Only a one-strip page gets its offset and byte count here: width x rows bytes at offset 8, 16
  // for a 4 x 4 page.
  if (strips == 1) {
    page.push_back({273, LONG, 1, 8});
    page.push_back({279, LONG, 1, width * rows});
  }
  return page;
}

// Strips or tiles sharing bytes, within a page or across pages, would be
// decoded once for each use: the file is refused at open, and a page behind
// a damaged directory, which the open could not check, is not decoded.
TEST(TiffDecoder, StripsSharingBytesAreRefused) {
  // 64 bytes of 0x80 at offset 8, more than any page here reads.
  const byte_vector strip(64, 0x80);
  // Two strips of two rows, both at offset 8: their offsets and counts
  // follow the strip data, after 8 + 64 bytes.
  std::vector<ifd_entry> two_strips = page_at_8(4, 4, 2);
  two_strips.push_back({273, LONG, 2, 8 + 64});
  two_strips.push_back({279, LONG, 2, 8 + 64 + 8});
  byte_vector within_data = strip;
  // The first two words are the strip offsets, both 8, and the next two are the byte counts, 8
  // each, so both strips read bytes 8 to 15.
  for (std::uint32_t v : {8u, 8u, 8u, 8u})
    for (int i = 0; i < 4; ++i) within_data.push_back(std::uint8_t(v >> (8 * i)));
  const byte_vector within = tiff_pages({two_strips}, within_data);

  // Two 16x16 tiles of one 32x16 page at one offset.
  std::vector<ifd_entry> tiles{{256, LONG, 1, 32}, {257, LONG, 1, 16}, {258, SHORT, 1, 8}, {259, SHORT, 1, 1},
                               {262, SHORT, 1, 1}, {277, SHORT, 1, 1}, {322, LONG, 1, 16}, {323, LONG, 1, 16},
                               {324, LONG, 2, 8 + 256}, {325, LONG, 2, 8 + 256 + 8}};
  // 256 bytes for one 16 x 16 tile, followed by the tile offsets (both 8) and the byte counts (256
  // each) that tags 324 and 325 point at.
  byte_vector tile_data(256, 0x40);
  for (std::uint32_t v : {8u, 8u, 256u, 256u})
    for (int i = 0; i < 4; ++i) tile_data.push_back(std::uint8_t(v >> (8 * i)));

  // The middle page has only a width entry, so the open cannot check past it; the third page
  // reuses the first page's strip.
  byte_vector broken_between = tiff_pages({page_at_8(4, 4, 4), {{256, LONG, 1, 4}}, page_at_8(4, 4, 4)}, strip);

  const struct {
    const char* what;
    byte_vector file;
    HRESULT open;
  } cases[] = {
      {"one page", tiff_pages({page_at_8(4, 4, 4)}, strip), S_OK},
      {"many pages over one strip", tiff_pages(std::vector<std::vector<ifd_entry>>(40, page_at_8(4, 4, 4)), strip),
       platform::E_SHARED_IMAGE_DATA},
      {"a strip within another", tiff_pages({page_at_8(4, 4, 4), page_at_8(2, 2, 2)}, strip),
       platform::E_SHARED_IMAGE_DATA},
      {"two strips of one page at one offset", within, platform::E_SHARED_IMAGE_DATA},
      {"two tiles at one offset", tiff_pages({tiles}, tile_data), platform::E_SHARED_IMAGE_DATA},
      {"pages around a damaged one", broken_between, S_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const decoded d = decode_all(tiff_decoder, c.file);
    ASSERT_EQ(d.open, c.open);
    // Files that share bytes stop here with the shared-data code from the open.
    if (FAILED(c.open)) continue;
    ASSERT_EQ(d.results.at(0), S_OK);
    // The first page's 4 x 4 8-bit pixels are the first 16 bytes of the strip.
    EXPECT_EQ(d.frames[0].pixels, byte_vector(16, 0x80));
    // Behind the damaged directory: counted, never decoded.
    for (std::size_t i = 1; i < d.results.size(); ++i) EXPECT_EQ(d.results[i], WINCODEC_ERR_BADIMAGE) << i;
  }
  // The same pages over strips of their own decode.
  byte_vector own;
  std::vector<std::vector<ifd_entry>> pages;
  // Each page's strip offset moves to its own 16-byte block, at 8, 24 and 40, filled with 0x10,
  // 0x20 and 0x30.
  for (std::uint32_t i = 0; i < 3; ++i) {
    pages.push_back(page_at_8(4, 4, 4));
    for (ifd_entry& e : pages.back())
      if (e.tag == 273) e.value = 8 + 16 * i;
    own.insert(own.end(), 16, std::uint8_t(0x10 * (i + 1)));
  }
  const decoded d = decode_all(tiff_decoder, tiff_pages(pages, own));
  ASSERT_EQ(d.open, S_OK);
  ASSERT_EQ(d.results, std::vector<HRESULT>(3, S_OK));
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(d.frames[i].pixels, byte_vector(16, std::uint8_t(0x10 * (i + 1))));
}

// Classic headers in both byte orders and the version-43 BigTIFF header are accepted; mixed
// byte-order marks and fewer than four bytes are not.
TEST(TiffDecoder, SniffsBothByteOrdersAndBigTiff) {
  const std::uint8_t le[] = {'I', 'I', 42, 0}, be[] = {'M', 'M', 0, 42}, big[] = {'I', 'I', 43, 0},
                     bad[] = {'I', 'M', 42, 0};
  EXPECT_TRUE(tiff_decoder.sniff(le, 4));
  EXPECT_TRUE(tiff_decoder.sniff(be, 4));
  EXPECT_TRUE(tiff_decoder.sniff(big, 4));
  EXPECT_FALSE(tiff_decoder.sniff(bad, 4));
  EXPECT_FALSE(tiff_decoder.sniff(le, 3));
}

}  // namespace
