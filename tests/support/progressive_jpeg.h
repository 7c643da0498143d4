// A flat grey progressive JPEG built by hand, for the bounds on scans: one
// DC scan, then `ac_scans` copies of one AC scan over the whole image. Each
// AC scan is a few hundred bytes of end-of-band runs, so a small file makes
// the decoder pass over every block of the image once per scan. Every pixel
// decodes to 128.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace progressive_jpeg {

namespace detail {

inline void put16(std::string& b, std::uint32_t v) {
  b += static_cast<char>(v >> 8);
  b += static_cast<char>(v);
}

// Entropy-coded bits, most significant first, 0xFF stuffed, padded with ones.
class bit_writer {
 public:
  explicit bit_writer(std::string& out) : out_(out) {}
  void put(std::uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      byte_ = static_cast<std::uint8_t>(byte_ << 1 | ((bits >> i) & 1));
      if (++filled_ == 8) flush_byte();
    }
  }
  void finish() {
    while (filled_ != 0) put(1, 1);
  }

 private:
  void flush_byte() {
    out_ += static_cast<char>(byte_);
    if (byte_ == 0xFF) out_ += '\0';
    byte_ = 0;
    filled_ = 0;
  }
  std::string& out_;
  std::uint8_t byte_ = 0;
  int filled_ = 0;
};

inline void scan_header(std::string& b, int first, int last) {
  b += "\xFF\xDA";
  put16(b, 8);
  b += '\x01', b += '\x01', b += '\x00';  // one component, tables 0 and 0
  b += static_cast<char>(first), b += static_cast<char>(last), b += '\x00';
}

}  // namespace detail

// side x side, side a multiple of 8.
inline std::string make(std::uint32_t side, std::uint32_t ac_scans) {
  using detail::put16;
  const std::uint64_t blocks = std::uint64_t{side / 8} * (side / 8);
  std::string b = "\xFF\xD8";
  b += "\xFF\xDB";  // quantization table 0: all ones
  put16(b, 67);
  b += '\0';
  b += std::string(64, '\x01');
  b += "\xFF\xC2";  // progressive, 8-bit, one component
  put16(b, 11);
  b += '\x08';
  put16(b, side), put16(b, side);
  b += '\x01', b += '\x01', b += '\x11', b += '\x00';
  // DC table 0: one code, 0, for difference category 0. AC table 0: the
  // 4-bit code n for a run of 2^n blocks plus n bits more (n = 0..14).
  b += "\xFF\xC4";
  put16(b, 2 + 17 + 1);
  b += '\x00', b += '\x01', b += std::string(15, '\0'), b += '\x00';
  b += "\xFF\xC4";
  put16(b, 2 + 17 + 15);
  b += '\x10', b += std::string(3, '\0'), b += '\x0F', b += std::string(12, '\0');
  for (int n = 0; n < 15; ++n) b += static_cast<char>(n << 4);

  detail::scan_header(b, 0, 0);
  {
    detail::bit_writer bits(b);
    for (std::uint64_t i = 0; i < blocks; ++i) bits.put(0, 1);
    bits.finish();
  }
  std::string ac;
  detail::scan_header(ac, 1, 63);
  {
    detail::bit_writer bits(ac);
    for (std::uint64_t left = blocks; left > 0;) {
      const std::uint32_t run = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, 32767));
      int n = 0;
      while ((run >> (n + 1)) != 0) ++n;
      bits.put(static_cast<std::uint32_t>(n), 4), bits.put(run - (1u << n), n);
      left -= run;
    }
    bits.finish();
  }
  for (std::uint32_t i = 0; i < ac_scans; ++i) b += ac;
  return b + "\xFF\xD9";
}

}  // namespace progressive_jpeg
