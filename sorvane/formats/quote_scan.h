// Finding the bytes that matter inside quoted text, eight at a time: most of
// a document's bytes are the plain text of names and values, read by the
// parser and written by the writer.
#pragma once

#include <cstdint>
#include <cstring>

namespace sorvane {
namespace _sorvane_intern {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the lowest hit is the first byte");

// The first quote or backslash in [p, end), or end.
inline const char* find_quote_or_backslash(const char* p, const char* end, char quote) noexcept {
  constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
  const std::uint64_t quotes = ones * static_cast<unsigned char>(quote), backslashes = ones * '\\';
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    const std::uint64_t a = word ^ quotes, b = word ^ backslashes;
    // A zero byte in a or b marks a hit; the lowest marked byte is exact.
    const std::uint64_t hits = ((a - ones) & ~a & highs) | ((b - ones) & ~b & highs);
    if (hits) return p + (__builtin_ctzll(hits) >> 3);
    p += 8;
  }
  while (p != end && *p != quote && *p != '\\') ++p;
  return p;
}

}  // namespace _sorvane_intern
}  // namespace sorvane
