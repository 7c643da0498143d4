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

// Throws win_os_error(icon_too_large_text) when images of these sizes
// (width, height), in this order, cannot fit one icon even at their least
// entry sizes: so the 32-bit offsets are checked from the sizes asked for,
// before anything is scaled or encoded.
void check_icon_fits(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& sizes);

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
