/*
 * Tests save_icon, which writes an image_list into an ICO file, encoding each entry as a PNG
 * stream or as a bitmap without its file header. It also covers the single-entry writers these
 * formats share. The fixture builds bitmaps with known pixels, saves the list into a scratch
 * folder and reads the file back, so directory fields, offsets and entry bytes can be checked.
 * Counting the folder's entries shows whether a temporary file stayed behind or a refused save
 * created anything.
 */
#include "tavrenso/icon/icon_writer.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "icon/icon_test_support.h"
#include "tavrenso/icon/icon_entries.h"
#include "tavrenso/system/error.h"

namespace {

using icon_test::make_bitmap;
using icon_test::read;
using icon_test::u16;
using icon_test::u32;
using tavrenso::image_list;
using tavrenso::_win::WICBitmap;

// What an entry writer puts into an open file.
template <class Save>
std::string entry_bytes(Save save, WICBitmap& bitmap) {
  // An entry writer needs an open FILE. A tmpfile keeps these bytes out of the scratch folder, so
  // the entry counts stay exact.
  std::FILE* file = std::tmpfile();
  save(file, bitmap);
  std::string bytes;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) bytes += static_cast<char>(c);
  std::fclose(file);
  return bytes;
}

class IconWriter : public ::testing::Test {
 protected:
  // Appends at the end, so list order is the order the entries are written in.
  void add(WICBitmap bitmap) { list_.insert(list_.end(), bitmap); }
  std::string save_png() {
    tavrenso::save_icon(dir_ / "out.ico", list_, tavrenso::png_entries_t{});
    return read(dir_.path() / "out.ico");
  }
  std::string save_bmp() {
    tavrenso::save_icon(dir_ / "out.ico", list_, tavrenso::bmp_entries_t{});
    return read(dir_.path() / "out.ico");
  }

  tavrenso::_win::WICImagingFactory factory_;
  image_list list_{&factory_};
  icon_test::scratch dir_;
};

TEST_F(IconWriter, PngEntryIsTheWholeStream) {
  add(make_bitmap(factory_, 16, 16));
  const std::string icon = save_png();
  WICBitmap alone = make_bitmap(factory_, 16, 16);
  const std::string png = entry_bytes(tavrenso::save_png_entry, alone);

  EXPECT_EQ(icon.substr(0, 6), std::string("\0\0\1\0\1\0", 6));
  EXPECT_EQ(icon.substr(6, 8), std::string("\x10\x10\0\0\1\0\x20\0", 8));
  // The directory size equals the length of the stand-alone PNG. The next checks show the entry is
  // byte for byte what save_png_entry writes.
  EXPECT_EQ(u32(icon, 14), png.size());
  EXPECT_EQ(u32(icon, 18), 22u);
  EXPECT_EQ(icon.substr(22), png);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // Only out.ico is left in the folder.
  EXPECT_EQ(dir_.entries(), 1u);  // no temporary file left
}

TEST_F(IconWriter, EntriesFollowEachOtherInListOrder) {
  add(make_bitmap(factory_, 16, 16));
  add(make_bitmap(factory_, 300, 20));
  add(make_bitmap(factory_, 16, 16));
  const std::string icon = save_png();
  // Each entry's size field is at byte 8 of its 16-byte record, and the records start at 6, 22 and
  // 38.
  const std::uint32_t a = u32(icon, 6 + 8), b = u32(icon, 22 + 8), c = u32(icon, 38 + 8);
  EXPECT_EQ(u16(icon, 4), 3u);
  // Three entries make a directory of 6 + 3*16 = 54 bytes, so the first image starts there.
  EXPECT_EQ(u32(icon, 6 + 12), 54u);
  EXPECT_EQ(u32(icon, 22 + 12), 54u + a);
  EXPECT_EQ(u32(icon, 38 + 12), 54u + a + b);
  EXPECT_EQ(icon.size(), 54u + a + b + c);
  // The second record stores width 300 as 0 and height 20 as 0x14.
  EXPECT_EQ(icon.substr(22, 2), std::string("\0\x14", 2));  // 300 is stored as 0
  EXPECT_EQ(icon.substr(54, a), icon.substr(54 + a + b, c));  // equal images, equal bytes
}

// Image rows bottom-up, then a mask area of zeros as large as the image.
TEST_F(IconWriter, BitmapEntryLayout) {
  add(make_bitmap(factory_, 32, 32));
  const std::string icon = save_bmp();
  EXPECT_EQ(icon.substr(6, 8), std::string("\x20\x20\0\0\1\0\x20\0", 8));
  const std::uint32_t size = u32(icon, 14);
  // A 40-byte info header, 32 rows of 32*4 = 128 bytes, and a mask area of the same size: 40 +
  // 8192 = 8232.
  EXPECT_EQ(size, 40u + 2 * 32 * 128);
  EXPECT_EQ(icon.size(), 22u + size);
  const std::string entry = icon.substr(22);
  EXPECT_EQ(u32(entry, 0), 40u);
  EXPECT_EQ(u32(entry, 4), 32u);
  // The height field is 64, twice the image height, so it covers the pixel rows and the mask area.
  EXPECT_EQ(u32(entry, 8), 64u);
  EXPECT_EQ(u16(entry, 12), 1u);
  EXPECT_EQ(u16(entry, 14), 32u);
  // Row y of the bitmap lands at stored row 31 - y, which shows the rows are written bottom-up.
  for (std::uint32_t y = 0; y < 32; ++y)
    for (std::uint32_t x = 0; x < 32; ++x)
      for (int c = 0; c < 4; ++c)
        ASSERT_EQ(static_cast<std::uint8_t>(entry[40 + (31 - y) * 128 + x * 4 + c]), icon_test::channel(x, y, c))
            << x << "," << y << "," << c;
  EXPECT_EQ(entry.substr(40 + 32 * 128), std::string(32 * 128, '\0'));

  WICBitmap alone = make_bitmap(factory_, 32, 32);
  // save_bmp_entry writes a 14-byte file header before the same bytes. The icon entry leaves that
  // header out.
  EXPECT_EQ(entry_bytes(tavrenso::save_bmp_entry, alone).substr(14), entry);
}

TEST_F(IconWriter, OtherFormatsAreConvertedInACopy) {
  add(make_bitmap(factory_, 4, 2, GUID_WICPixelFormat24bppBGR));
  const std::string entry = save_bmp().substr(22);
  for (std::uint32_t x = 0; x < 4; ++x) {
    // A 4-pixel row takes 16 bytes, so with two rows the top row is the second one, at offset 40 +
    // 16. The missing alpha of the 24-bit source comes out as 255.
    EXPECT_EQ(static_cast<std::uint8_t>(entry[40 + 16 + x * 4]), icon_test::channel(x, 0, 0));  // top row, stored last
    EXPECT_EQ(static_cast<std::uint8_t>(entry[40 + 16 + x * 4 + 3]), 255);
  }
  // The bitmap held in the list keeps its value, because the conversion works on a copy.
  EXPECT_EQ(list_[0].pixel_format(), 0x85);
}

TEST_F(IconWriter, ReplacesAnExistingFileEntirely) {
  // The existing file is far longer than the new icon. The exact size check shows it was
  // truncated, not overwritten in place.
  std::ofstream(dir_.path() / "out.ico") << std::string(100000, 'x');
  add(make_bitmap(factory_, 2, 2));
  const std::string icon = save_png();
  EXPECT_EQ(icon.size(), 22u + u32(icon, 14));
  EXPECT_EQ(dir_.entries(), 1u);
}

TEST_F(IconWriter, EmptyListIsAHeaderAlone) {
  EXPECT_EQ(save_bmp(), std::string("\0\0\1\0\0\0", 6));
}

// More images than the count field holds: refused before any file is made.
TEST_F(IconWriter, TooManyImages) {
  // The 65536 empty bitmaps are never encoded: the count is refused first, and the folder stays
  // empty.
  for (int i = 0; i < 65536; ++i) {
    WICBitmap empty(&factory_);
    list_.insert(list_.end(), empty);
  }
  try {
    save_png();
    FAIL() << "65536 images written";
  } catch (const tavrenso::win_os_error& e) {
    EXPECT_STREQ(e.what(), "an icon file holds at most 65535 images");
  }
  EXPECT_EQ(dir_.entries(), 0u);
}

TEST_F(IconWriter, OutputThatIsNoFile) {
  add(make_bitmap(factory_, 2, 2));
  // A directory stands where the file should go. The save fails, leaves the directory in place,
  // and leaves no temporary file beside it.
  std::filesystem::create_directory(dir_.path() / "out.ico");
  EXPECT_THROW(save_png(), tavrenso::win_os_error);
  EXPECT_TRUE(std::filesystem::is_directory(dir_.path() / "out.ico"));
  EXPECT_EQ(dir_.entries(), 1u);
  try {
    tavrenso::save_icon(tavrenso::wpath_t(), list_, tavrenso::png_entries_t{});
    FAIL() << "an empty path accepted";
  } catch (const tavrenso::win_os_error& e) {
    // An empty path fails with the system's invalid-name message after the fixed prefix.
    EXPECT_STREQ(e.what(), "could not write the icon file: The file name, folder name or volume label is not valid.");
  }
}

}  // namespace
