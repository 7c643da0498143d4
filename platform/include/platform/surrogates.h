// UTF-16 surrogate arithmetic, and the escaped raw bytes that borrow the low
// surrogates U+DC80..U+DCFF. Every conversion between code points, UTF-16
// units and bytes goes through these, so the ranges are written once.
#pragma once

namespace platform {

constexpr bool is_high_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool is_low_surrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
constexpr bool is_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// A code point up to U+10FFFF beyond the BMP: it takes two UTF-16 units.
constexpr bool needs_surrogate_pair(char32_t c) { return c >= 0x10000; }

// The code point of a high and a low surrogate.
constexpr char32_t from_surrogate_pair(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// The two units of a code point for which needs_surrogate_pair holds.
constexpr char16_t high_surrogate_of(char32_t c) { return static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)); }
constexpr char16_t low_surrogate_of(char32_t c) { return static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)); }

// A byte that is no UTF-8 (0x80..0xFF) stands in wide text as U+DC00+byte, a
// lone low surrogate that decoding valid UTF-8 never gives, so text made from
// bytes turns back into exactly those bytes.
constexpr char32_t escaped_byte(unsigned char b) { return 0xDC00 + char32_t{b}; }
constexpr bool is_escaped_byte(char32_t c) { return c >= 0xDC80 && c <= 0xDCFF; }
constexpr unsigned char byte_of_escaped(char32_t c) { return static_cast<unsigned char>(c - 0xDC00); }

}  // namespace platform
