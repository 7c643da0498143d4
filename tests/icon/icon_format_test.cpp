/*
 * Tests icon_directory, which builds the ICO header and 16-byte entries in memory and gives each
 * added image the offset right after the previous image's data. It also covers the checks that
 * keep counts within 16 bits and offsets and sizes within 32 bits. The file also tests
 * read_icon_dir on short input, and icon_room, which tracks entries and their smallest possible
 * sizes so an oversized icon is refused before writing.
 */
#include "tavrenso/icon/icon_format.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tavrenso/system/error.h"

namespace {

using tavrenso::icon_directory;

std::uint32_t u32(const std::vector<unsigned char>& b, std::size_t at) {
  // Reads the value little-endian. The top byte is widened to 32 bits before shifting by 24, so it
  // cannot overflow a signed int.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST(IconDirectory, OneImage) {
  icon_directory dir(1);
  // The first image starts after the 6-byte header and one 16-byte entry: 6 + 16 = 22.
  EXPECT_EQ(dir.next_offset(), 22u);
  dir.add(16, 16, 1234);
  const std::vector<unsigned char> b = dir.bytes();
  const std::vector<unsigned char> head(b.begin(), b.begin() + 14);
  // The header bytes are reserved 0, type 1 and count 1. The entry bytes are width 16, height 16,
  // 0 colours, reserved 0, 1 plane and 32 bits per pixel.
  EXPECT_EQ(head, (std::vector<unsigned char>{0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0}));
  EXPECT_EQ(b.size(), 22u);
  // The data size sits at entry byte 8 (file byte 14), and the offset at entry byte 12 (file byte
  // 18).
  EXPECT_EQ(u32(b, 14), 1234u);
  EXPECT_EQ(u32(b, 18), 22u);
  EXPECT_EQ(dir.next_offset(), 22u + 1234u);
}

TEST(IconDirectory, ImagesFollowEachOther) {
  icon_directory dir(2);
  dir.add(32, 32, 100);
  dir.add(48, 48, 200);
  const std::vector<unsigned char> b = dir.bytes();
  // Two entries make 6 + 2*16 = 38 directory bytes, so the images start at 38 and 38 + 100 = 138,
  // and the next would start at 138 + 200 = 338.
  EXPECT_EQ(u32(b, 6 + 12), 38u);
  EXPECT_EQ(u32(b, 22 + 12), 138u);
  EXPECT_EQ(dir.next_offset(), 338u);
}

TEST(IconDirectory, SidesOf256AndMoreAreZero) {
  struct side_case {
    std::uint32_t width, height;
    unsigned char stored_width, stored_height;
  };
  for (const side_case& c : std::vector<side_case>{
           {255, 255, 255, 255}, {256, 256, 0, 0}, {300, 20, 0, 20}, {20, 70000, 20, 0}, {1, 1, 1, 1}}) {
    icon_directory dir(1);
    dir.add(c.width, c.height, 1);
    const std::vector<unsigned char> b = dir.bytes();
    EXPECT_EQ(b[6], c.stored_width) << c.width;
    EXPECT_EQ(b[7], c.stored_height) << c.height;
  }
}

TEST(IconDirectory, EmptyListIsAHeaderAlone) {
  EXPECT_EQ(icon_directory(0).bytes(), (std::vector<unsigned char>{0, 0, 1, 0, 0, 0}));
}

TEST(IconDirectory, CountLimit) {
  EXPECT_NO_THROW(icon_directory(65535));
  try {
    icon_directory dir(65536);
    FAIL() << "65536 images accepted";
  } catch (const tavrenso::win_os_error& e) {
    EXPECT_STREQ(e.what(), "an icon file holds at most 65535 images");
  }
  // The count check takes a 64-bit value, so counts beyond 32 bits are refused rather than
  // truncated.
  EXPECT_THROW(tavrenso::check_icon_image_count(0x100000000ull), tavrenso::win_os_error);
  EXPECT_NO_THROW(tavrenso::check_icon_image_count(65535));
}

// Offsets and sizes are 32-bit: an image that starts or is sized beyond
// them is refused, not wrapped around.
TEST(IconDirectory, OffsetLimit) {
  icon_directory fits(2);
  // 38 + (0xFFFFFFFF - 38) puts the second start at exactly 0xFFFFFFFF. It is accepted even though
  // its 5 bytes end beyond 32 bits, so only the start offset must fit.
  fits.add(1, 1, 0xFFFFFFFFull - 38);  // the second image starts at 0xFFFFFFFF
  EXPECT_NO_THROW(fits.add(1, 1, 5));

  icon_directory beyond(2);
  // One byte more puts the second start at 0x100000000, which is refused when that image is added.
  beyond.add(1, 1, 0xFFFFFFFFull - 37);
  try {
    beyond.add(1, 1, 5);
    FAIL() << "an offset beyond 4 GiB accepted";
  } catch (const tavrenso::win_os_error& e) {
    EXPECT_STREQ(e.what(), "an icon file cannot address image data beyond 4 GiB");
  }

  icon_directory large(1);
  // A size alone that needs 33 bits is refused, even for a single image at offset 22.
  EXPECT_THROW(large.add(1, 1, 0x100000000ull), tavrenso::win_os_error);
}

TEST(IconDirectory, ReadsShortHeadersAsZero) {
  const unsigned char bytes[] = {0, 0, 1, 0, 0x0A, 0x0D, 0xFF};
  // The count is read little-endian from bytes 4 and 5. A missing high byte reads as 0, as does
  // any field past the given length.
  EXPECT_EQ(tavrenso::read_icon_dir(bytes, 6).count, 0x0D0A);
  EXPECT_EQ(tavrenso::read_icon_dir(bytes, 5).count, 0x0A);
  EXPECT_EQ(tavrenso::read_icon_dir(bytes, 4).count, 0);
  EXPECT_EQ(tavrenso::read_icon_dir(bytes, 0).type, 0);
}

}  // namespace

namespace {

// Returns the win_os_error text, or an empty string when the edit throws nothing, so refusals
// compare as strings.
std::string refusal(const std::function<void()>& edit) {
  try {
    edit();
  } catch (const tavrenso::win_os_error& e) {
    return e.what();
  }
  return "";
}

const std::string too_large = "an icon file cannot address image data beyond 4 GiB";

// Every entry takes at least 4 bytes a pixel: four 16384 x 16384 images end
// after 4 GiB, but the last of them starts before it; a fifth cannot start.
TEST(IconRoom, RefusesFromTheSizesAlone) {
  // 16384 * 16384 * 4 bytes is 1 GiB for each big entry. With the directory added, four of them
  // end past 4 GiB, so nothing can start after them.
  const tavrenso::image_size_t big{16384, 16384}, dot{1, 1};
  tavrenso::icon_room room;
  EXPECT_EQ(refusal([&] { room.append(4, big); }), "");
  EXPECT_EQ(refusal([&] { room.append(1, dot); }), too_large);
  EXPECT_EQ(refusal([&] { room.check(); }), "");  // the refused append counted nothing

  // Only entries before the last move it: the last may grow, the others not.
  EXPECT_EQ(refusal([&] { room.resize(3, big, dot); }), "");
  // Entry 3 was just made small, which leaves room for a fifth big entry to start before 4 GiB.
  EXPECT_EQ(refusal([&] { room.append(1, big); }), "");
  // After the append, entry 3 is no longer the last. Growing it again would push the fifth entry's
  // start past 4 GiB.
  EXPECT_EQ(refusal([&] { room.resize(3, dot, big); }), too_large);
  EXPECT_EQ(refusal([&] { room.resize(4, big, big); }), "");
  EXPECT_EQ(refusal([&] { room.check(); }), "");

  tavrenso::icon_room count;
  EXPECT_EQ(refusal([&] { count.append(65535, dot); }), "");
  // The count is checked before the sizes, so this huge append reports the count limit, not the 4
  // GiB one.
  EXPECT_EQ(refusal([&] { count.append(4294967295u, big); }), "an icon file holds at most 65535 images");
  // Passing false skips the check and leaves the count at 65536, which only the explicit check
  // then reports.
  count.append(1, dot, false);  // counted without a check, refused by the next one
  EXPECT_EQ(refusal([&] { count.check(); }), "an icon file holds at most 65535 images");
}

}  // namespace
