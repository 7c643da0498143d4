// The icon file format: header, directory entry, and the limits of both.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace tavrenso {

// Both records are written and read field by field in little-endian order,
// never as raw structs.
struct icon_dir_t {
  std::uint16_t reserved;
  std::uint16_t type;
  std::uint16_t count;
};

struct icon_dir_entry_t {
  std::uint8_t width;
  std::uint8_t height;
  std::uint8_t color_count;
  std::uint8_t reserved;
  std::uint16_t planes;
  std::uint16_t bit_count;
  std::uint32_t bytes_in_res;
  std::uint32_t image_offset;
};

constexpr std::uint32_t icon_dir_size = 6;
constexpr std::uint32_t icon_dir_entry_size = 16;
// The image count is a 16-bit field; offsets and sizes are 32-bit.
constexpr std::uint32_t max_icon_images = 65535;
constexpr std::uint64_t max_icon_offset = 0xFFFFFFFFu;

extern const char* const too_many_images_text;
extern const char* const icon_too_large_text;

// Throws win_os_error(too_many_images_text) when a list of count images
// cannot be an icon.
void check_icon_image_count(std::uint64_t count);

// Every entry holds at least 4 bytes a pixel: PNG entries are stored
// uncompressed (zlib level 0), bitmap entries as 32-bit rows and a mask.
constexpr std::uint64_t least_entry_bytes(std::uint32_t width, std::uint32_t height) {
  return 4 * std::uint64_t{width} * height;
}

using image_size_t = std::pair<std::uint32_t, std::uint32_t>;  // width, height

// The least room the images of one icon take: how many there are and where
// the last entry starts, every entry at its least size. Kept up to date
// while the list is edited, so the icon's limits are checked from the sizes
// asked for, before anything is scaled or encoded, at a constant cost.
class icon_room {
 public:
  icon_room() = default;
  // Images of these sizes, in this order; not checked.
  explicit icon_room(const std::vector<image_size_t>& sizes);

  // Counts `count` more images of `size` at the end. With `checked`, throws
  // win_os_error(too_many_images_text or icon_too_large_text) first, and
  // counts nothing, when they would not fit one icon.
  void append(std::uint64_t count, image_size_t size, bool checked = true);
  // Image `index` takes `to` instead of `from`; throws icon_too_large_text
  // first, changing nothing, when the images would then not fit one icon.
  void resize(std::uint64_t index, image_size_t from, image_size_t to);
  // Throws when the images counted do not fit one icon.
  void check() const;

 private:
  std::uint64_t count_ = 0;
  std::uint64_t least_sum_ = 0;   // of every entry
  std::uint64_t last_least_ = 0;  // of the last one
};

// The header and directory of one icon, filled image by image. Offsets run
// from the end of the directory; an image whose offset or size does not fit
// the 32-bit fields is refused before anything is recorded for it.
class icon_directory {
 public:
  // Throws when count is more than an icon can hold.
  explicit icon_directory(std::uint32_t count);

  std::uint64_t next_offset() const noexcept { return offset_; }

  // Fills the next entry for an image of width x height stored in size bytes.
  void add(std::uint32_t width, std::uint32_t height, std::uint64_t size);

  // Header and directory as the file stores them.
  std::vector<unsigned char> bytes() const;

 private:
  icon_dir_t header_{};
  std::vector<icon_dir_entry_t> entries_;
  std::size_t filled_ = 0;
  std::uint64_t offset_ = 0;
};

// Reads the header from up to six bytes; missing bytes count as zero.
icon_dir_t read_icon_dir(const unsigned char* bytes, std::size_t size);

}  // namespace tavrenso
