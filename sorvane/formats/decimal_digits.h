// Decimal digits of unsigned integers, for the integer and the real writers:
// pairs from one table, eight digits as four independent pairs rather than a
// chain of divisions.
#pragma once

#include <cstdint>
#include <cstring>

namespace sorvane {
namespace _sorvane_intern {
namespace decimal_digits {

inline constexpr char pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The two digits of v < 100 at p.
inline void put_pair(char* p, std::uint32_t v) noexcept { std::memcpy(p, pairs + 2 * v, 2); }

// Eight digits of v < 10^8, leading zeros kept.
inline void put_eight(char* p, std::uint32_t v) noexcept {
  const std::uint32_t high = v / 10000, low = v % 10000;
  put_pair(p, high / 100);
  put_pair(p + 2, high % 100);
  put_pair(p + 4, low / 100);
  put_pair(p + 6, low % 100);
}

// The n decimal digits of v at p, leading zeros kept.
inline void put_digits(char* p, std::uint64_t v, int n) noexcept {
  while (n >= 8) {
    n -= 8;
    put_eight(p + n, static_cast<std::uint32_t>(v % 100000000));
    v /= 100000000;
  }
  auto rest = static_cast<std::uint32_t>(v);
  while (n >= 2) {
    n -= 2;
    put_pair(p + n, rest % 100);
    rest /= 100;
  }
  if (n) p[0] = static_cast<char>('0' + rest);
}

struct powers_of_ten {
  std::uint64_t value[20];
  constexpr powers_of_ten() : value{} {
    std::uint64_t p = 1;
    for (std::uint64_t& v : value) {
      v = p;
      p *= 10;
    }
  }
};
inline constexpr powers_of_ten pow10;

// The count of decimal digits, none for zero: the bit length times log10(2)
// (1233 / 4096 just above it) is the count or one less, a comparison decides.
inline int count(std::uint64_t v) noexcept {
  const int t = ((64 - __builtin_clzll(v | 1)) * 1233) >> 12;
  return t + (v >= pow10.value[t]);
}

// The shortest decimal text of v ("0" for zero) at out; answers its end.
inline char* write(char* out, std::uint64_t v) noexcept {
  const int n = count(v) | (v == 0);
  put_digits(out, v, n);
  return out + n;
}

}  // namespace decimal_digits
}  // namespace _sorvane_intern
}  // namespace sorvane
