// Finding the bytes that matter inside quoted text, several at a time: most
// of a document's bytes are the plain text of names and values, read by the
// parser and written by the writer.
#pragma once

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace sorvane {
namespace _sorvane_intern {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the lowest hit is the first byte");

constexpr std::uint64_t scan_ones = 0x0101010101010101u, scan_highs = 0x8080808080808080u;

// The high bit of each zero byte of x; the lowest marked byte is exact.
inline std::uint64_t zero_bytes(std::uint64_t x) noexcept { return (x - scan_ones) & ~x & scan_highs; }

// The first quote or backslash in [p, end), or end.
inline const char* find_quote_or_backslash(const char* p, const char* end, char quote) noexcept {
#ifdef __SSE2__
  const __m128i quotes16 = _mm_set1_epi8(quote), backslashes16 = _mm_set1_epi8('\\');
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int hits = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, quotes16), _mm_cmpeq_epi8(bytes, backslashes16)));
    if (hits) return p + __builtin_ctz(static_cast<unsigned>(hits));
    p += 16;
  }
#endif
  const std::uint64_t quotes = scan_ones * static_cast<unsigned char>(quote), backslashes = scan_ones * '\\';
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    const std::uint64_t hits = zero_bytes(word ^ quotes) | zero_bytes(word ^ backslashes);
    if (hits) return p + (__builtin_ctzll(hits) >> 3);
    p += 8;
  }
  while (p != end && *p != quote && *p != '\\') ++p;
  return p;
}

// The first quote in [p, end), or end: the writer's search, for which a
// backslash matters only right before a quote.
inline const char* find_quote(const char* p, const char* end, char quote) noexcept {
  const std::uint64_t quotes = scan_ones * static_cast<unsigned char>(quote);
  if (end - p < 8) {
    while (p != end && *p != quote) ++p;
    return p;
  }
  std::uint64_t word;
  while (end - p > 8) {
    std::memcpy(&word, p, 8);
    if (const std::uint64_t hits = zero_bytes(word ^ quotes)) return p + (__builtin_ctzll(hits) >> 3);
    p += 8;
  }
  // The last eight bytes, overlapping some searched already: no byte loop.
  p = end - 8;
  std::memcpy(&word, p, 8);
  const std::uint64_t hits = zero_bytes(word ^ quotes);
  return hits ? p + (__builtin_ctzll(hits) >> 3) : end;
}

}  // namespace _sorvane_intern
}  // namespace sorvane
