// UTF-16 surrogate arithmetic, and the escaped raw bytes that borrow the low
// surrogates U+DC80..U+DCFF. Every conversion between code points, UTF-16
// units and bytes goes through these, so the ranges are written once.
#pragma once

namespace platform {

constexpr char32_t first_high_surrogate = 0xD800;
constexpr char32_t first_low_surrogate = 0xDC00;
constexpr char32_t last_surrogate = 0xDFFF;
constexpr char32_t first_beyond_bmp = 0x10000;
constexpr char32_t last_code_point = 0x10FFFF;
// What stands for a code point that has no encoding (beyond the last one,
// or a lone surrogate where a lone surrogate cannot be written).
constexpr char32_t replacement_character = 0xFFFD;

constexpr bool is_high_surrogate(char32_t u) { return u >= first_high_surrogate && u < first_low_surrogate; }
constexpr bool is_low_surrogate(char32_t u) { return u >= first_low_surrogate && u <= last_surrogate; }
constexpr bool is_surrogate(char32_t u) { return u >= first_high_surrogate && u <= last_surrogate; }

// A code point up to U+10FFFF beyond the BMP: it takes two UTF-16 units.
constexpr bool needs_surrogate_pair(char32_t c) { return c >= first_beyond_bmp; }

// The code point of a high and a low surrogate.
constexpr char32_t from_surrogate_pair(char32_t high, char32_t low) {
  return first_beyond_bmp + ((high - first_high_surrogate) << 10) + (low - first_low_surrogate);
}

// The two units of a code point for which needs_surrogate_pair holds: its
// upper and its lower ten bits above U+10000.
constexpr char16_t high_surrogate_of(char32_t c) {
  return static_cast<char16_t>(first_high_surrogate + ((c - first_beyond_bmp) >> 10));
}
constexpr char16_t low_surrogate_of(char32_t c) {
  return static_cast<char16_t>(first_low_surrogate + ((c - first_beyond_bmp) & 0x3FF));
}

// Hands `put` the UTF-16 units of a code point up to U+10FFFF: itself, or
// its surrogate pair.
template <typename Put>
constexpr void put_utf16_units(char32_t c, Put&& put) {
  if (needs_surrogate_pair(c)) {
    put(high_surrogate_of(c));
    put(low_surrogate_of(c));
  } else {
    put(static_cast<char16_t>(c));
  }
}

// A byte that is no UTF-8 (0x80..0xFF) stands in wide text as U+DC00+byte, a
// lone low surrogate that decoding valid UTF-8 never gives, so text made from
// bytes turns back into exactly those bytes.
constexpr char32_t escaped_byte(unsigned char b) { return first_low_surrogate + b; }
constexpr bool is_escaped_byte(char32_t c) {
  return c >= first_low_surrogate + 0x80 && c <= first_low_surrogate + 0xFF;
}
constexpr unsigned char byte_of_escaped(char32_t c) { return static_cast<unsigned char>(c - first_low_surrogate); }

}  // namespace platform
