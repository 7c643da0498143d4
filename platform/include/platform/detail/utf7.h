// UTF-7 helpers (RFC 2152) shared by both conversion directions.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace platform {
namespace utf7 {

// The base64 digits of shifted runs, in value order.
inline constexpr char base64_digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Tables of the two functions below, by byte (none above 0x7F is direct: a
// byte is judged by one load).
extern const std::array<signed char, 256> base64_values;
extern const std::array<bool, 256> direct_characters;

// A byte's base64 value, or -1 for a byte that ends a shifted run.
inline int base64_value(unsigned char c) { return base64_values[c]; }

// Characters the writer leaves as themselves, as the Windows encoder does:
// letters, digits, space, TAB, CR, LF, NUL and ' ( ) , - . / : ?
inline bool is_direct(char32_t c) { return c < direct_characters.size() && direct_characters[c]; }

// In a word of eight bytes read low byte first, the high bits of those that
// stop a run outside a shifted one: '+' and bytes above 0x7F (exact up to the
// first one found, which is all that is used).
inline std::uint64_t unshifted_stops(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101u, high_bits = 0x8080808080808080u;
  const std::uint64_t plus = word ^ (ones * '+');  // zero bytes where word has '+'
  return (word & high_bits) | ((plus - ones) & ~plus & high_bits);
}

// The end of the bytes from p on that stand for themselves outside a shifted
// run: up to the first '+' or byte above 0x7F, found a 64-bit word at a time.
inline const unsigned char* unshifted_run_end(const unsigned char* p, const unsigned char* end) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first byte is the word's low end");
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (const std::uint64_t stop = unshifted_stops(word)) return p + __builtin_ctzll(stop) / 8;
    p += 8;
  }
  while (p < end && *p < 0x80 && *p != '+') ++p;
  return p;
}

}  // namespace utf7
}  // namespace platform
