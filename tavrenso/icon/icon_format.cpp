/*
 * Checks the icon's limits and writes its header and directory. icon_room keeps a running count,
 * the sum of every entry's least size and the last entry's least size, so a list edit can be
 * checked in constant time. icon_directory is built for a fixed count, then gets one add per image
 * in file order, and bytes() gives the header and directory in little-endian order.
 */
#include "tavrenso/icon/icon_format.h"

#include "tavrenso/system/error.h"

namespace tavrenso {

const char* const too_many_images_text = "an icon file holds at most 65535 images";
const char* const icon_too_large_text = "an icon file cannot address image data beyond 4 GiB";

void check_icon_image_count(std::uint64_t count) {
  check_or_throw(count <= max_icon_images, too_many_images_text);
}

namespace {

// Offsets grow entry by entry, so the last entry's start is the one that
// can pass the 32-bit field; every size must fit one too.
void check_offsets(std::uint64_t count, std::uint64_t least_sum, std::uint64_t last_least) {
  // For a 16x16 and a 32x32 image (least 1024 and 4096 bytes), the last entry starts at 6 + 32 +
  // 5120 - 4096 = 1062.
  const std::uint64_t last_offset = icon_dir_size + icon_dir_entry_size * count + least_sum - last_least;
  check_or_throw(last_offset <= max_icon_offset && last_least <= max_icon_offset, icon_too_large_text);
}

}  // namespace

icon_room::icon_room(const std::vector<image_size_t>& sizes) {
  // Unchecked, so callers call check() before relying on it.
  for (const image_size_t& size : sizes) append(1, size, false);
}

void icon_room::append(std::uint64_t count, image_size_t size, bool checked) {
  if (count == 0) return;
  const std::uint64_t least = least_entry_bytes(size.first, size.second);
  if (checked) {
    // The count first: a huge one would overflow the sum.
    check_icon_image_count(count_ + count);
    // The new images are the last ones, so least is also the new last entry's size.
    check_offsets(count_ + count, least_sum_ + count * least, least);
  }
  count_ += count;
  least_sum_ += count * least;
  last_least_ = least;
}

void icon_room::resize(std::uint64_t index, image_size_t from, image_size_t to) {
  const std::uint64_t least = least_entry_bytes(to.first, to.second);
  // least_sum_ already holds from's least size, so the subtraction cannot wrap when from is the
  // size that was counted.
  const std::uint64_t sum = least_sum_ - least_entry_bytes(from.first, from.second) + least;
  // Only resizing the last image changes where the last entry ends; its start depends on the
  // others.
  const std::uint64_t last = index + 1 == count_ ? least : last_least_;
  // Checked before any member is assigned, so a throw leaves the room unchanged.
  check_offsets(count_, sum, last);
  least_sum_ = sum;
  last_least_ = last;
}

void icon_room::check() const {
  check_icon_image_count(count_);
  check_offsets(count_, least_sum_, last_least_);
}

icon_directory::icon_directory(std::uint32_t count) {
  // The count is checked before it is narrowed to the 16-bit field.
  check_icon_image_count(count);
  header_.reserved = 0;
  header_.type = 1;
  header_.count = static_cast<std::uint16_t>(count);
  entries_.resize(count, icon_dir_entry_t{});
  // Image data starts after the directory: three images give 6 + 48 = 54.
  offset_ = icon_dir_size + std::uint64_t{icon_dir_entry_size} * count;
}

void icon_directory::add(std::uint32_t width, std::uint32_t height, std::uint64_t size) {
  check_or_throw(filled_ < entries_.size(), too_many_images_text);
  // The entry's start and size are checked before any field is set, so a refused image leaves
  // filled_ and offset_ as they were.
  check_or_throw(offset_ <= max_icon_offset && size <= max_icon_offset, icon_too_large_text);
  icon_dir_entry_t& entry = entries_[filled_];
  // Sides of 256 or more are stored as 0.
  entry.width = width < 256 ? static_cast<std::uint8_t>(width) : 0;
  entry.height = height < 256 ? static_cast<std::uint8_t>(height) : 0;
  entry.color_count = 0;
  entry.reserved = 0;
  entry.planes = 1;
  entry.bit_count = 32;
  // Both narrowings fit after the check above.
  entry.bytes_in_res = static_cast<std::uint32_t>(size);
  entry.image_offset = static_cast<std::uint32_t>(offset_);
  offset_ += size;
  ++filled_;
}

namespace {
// Low byte first.
void put16(std::vector<unsigned char>& out, std::uint16_t v) {
  out.push_back(static_cast<unsigned char>(v & 0xFF));
  out.push_back(static_cast<unsigned char>(v >> 8));
}
void put32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
}
}  // namespace

std::vector<unsigned char> icon_directory::bytes() const {
  std::vector<unsigned char> out;
  out.reserve(icon_dir_size + icon_dir_entry_size * entries_.size());
  put16(out, header_.reserved);
  put16(out, header_.type);
  put16(out, header_.count);
  for (const icon_dir_entry_t& e : entries_) {
    out.push_back(e.width);
    out.push_back(e.height);
    out.push_back(e.color_count);
    out.push_back(e.reserved);
    put16(out, e.planes);
    put16(out, e.bit_count);
    put32(out, e.bytes_in_res);
    put32(out, e.image_offset);
  }
  return out;
}

icon_dir_t read_icon_dir(const unsigned char* bytes, std::size_t size) {
  unsigned char raw[icon_dir_size] = {};
  // Copies at most six bytes; bytes past size stay zero.
  for (std::size_t i = 0; i < size && i < icon_dir_size; ++i) raw[i] = bytes[i];
  icon_dir_t dir{};
  dir.reserved = static_cast<std::uint16_t>(raw[0] | (raw[1] << 8));
  dir.type = static_cast<std::uint16_t>(raw[2] | (raw[3] << 8));
  dir.count = static_cast<std::uint16_t>(raw[4] | (raw[5] << 8));
  return dir;
}

}  // namespace tavrenso
