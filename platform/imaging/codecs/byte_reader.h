// Little-endian reads from file bytes with bounds checks. Offsets are 64-bit
// so header arithmetic on hostile values cannot wrap before it is checked.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::imaging::codec_detail {

inline std::uint16_t load_le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t load_le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void store_le16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void store_le32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// A window on bytes owned elsewhere; every read reports whether it fit.
class byte_reader {
 public:
  byte_reader() = default;
  byte_reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

  bool has(std::uint64_t offset, std::uint64_t count) const {
    return offset <= size_ && count <= size_ - offset;
  }

  // [offset, offset + count); empty when that does not fit.
  byte_reader sub(std::uint64_t offset, std::uint64_t count) const {
    if (!has(offset, count)) return {};
    return {data_ + offset, static_cast<std::size_t>(count)};
  }

  // From offset to the end; empty past the end.
  byte_reader from(std::uint64_t offset) const {
    if (offset > size_) return {};
    return {data_ + offset, static_cast<std::size_t>(size_ - offset)};
  }

  bool u8(std::uint64_t offset, std::uint8_t& v) const {
    if (!has(offset, 1)) return false;
    v = data_[offset];
    return true;
  }
  bool u16(std::uint64_t offset, std::uint16_t& v) const {
    if (!has(offset, 2)) return false;
    v = load_le16(data_ + offset);
    return true;
  }
  bool u32(std::uint64_t offset, std::uint32_t& v) const {
    if (!has(offset, 4)) return false;
    v = load_le32(data_ + offset);
    return true;
  }
  bool i32(std::uint64_t offset, std::int32_t& v) const {
    std::uint32_t u = 0;
    if (!u32(offset, u)) return false;
    v = static_cast<std::int32_t>(u);
    return true;
  }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace platform::imaging::codec_detail
