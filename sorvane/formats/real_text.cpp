// Shortest digits by the Schubfach method: the rounding interval of the value
// is scaled by a power of ten so that it holds one or two candidate integers,
// with the products taken from a 128-bit over-estimate of the power and
// rounded to odd, which keeps every comparison exact.
#include "sorvane/formats/real_text.h"

#include <cstdint>
#include <cstring>

#include "sorvane/formats/decimal_digits.h"
#include "sorvane/formats/real_powers.h"

namespace sorvane {
namespace _sorvane_intern {
namespace {

using u128 = unsigned __int128;
using decimal_digits::count;
using decimal_digits::pow10;
using decimal_digits::put_digits;

constexpr int significand_bits = 52;
constexpr int exponent_bias = 1023 + significand_bits;  // value = c * 2^(e - bias)
constexpr std::uint64_t hidden_bit = std::uint64_t{1} << significand_bits;

// floor(log2(10^k)) and floor(log10(2^q)), floor(log10(3/4 * 2^q)), exact
// over the exponents a double needs (the tests pass through every one).
constexpr int floor_log2_pow10(int k) noexcept { return (k * 1741647) >> 19; }
constexpr int floor_log10_pow2(int q, bool three_quarters) noexcept {
  return (q * 1262611 - (three_quarters ? 524031 : 0)) >> 22;
}

// floor(g * cp / 2^128), rounded to odd: the low bit set when the exact
// product (with the exact power, not g) has a fraction.
std::uint64_t round_to_odd(const real_power& g, std::uint64_t cp) noexcept {
  const u128 x = static_cast<u128>(g.low) * cp;
  const u128 y = static_cast<u128>(g.high) * cp + static_cast<std::uint64_t>(x >> 64);
  return static_cast<std::uint64_t>(y >> 64) | (static_cast<std::uint64_t>(y) > 1);
}

struct decimal {
  std::uint64_t digits;  // may end in zeros
  int exponent;          // value = digits * 10^exponent
};

decimal shortest(std::uint64_t fraction, int biased_exponent) noexcept {
  std::uint64_t c;
  int q;
  if (biased_exponent != 0) {
    c = hidden_bit | fraction;
    q = biased_exponent - exponent_bias;
    // Integers below 2^53 are their own shortest digits.
    if (q <= 0 && q > -significand_bits - 1 && (c & ((std::uint64_t{1} << -q) - 1)) == 0)
      return {c >> -q, 0};
  } else {
    c = fraction;
    q = 1 - exponent_bias;
  }
  const bool even = (c & 1) == 0;  // an even value owns its interval's ends
  // At a power of two the gap below is half the gap above.
  const bool closer_below = fraction == 0 && biased_exponent > 1;
  const std::uint64_t cb = c << 2;
  const std::uint64_t cbl = cb - 2 + closer_below;
  const std::uint64_t cbr = cb + 2;
  const int k = floor_log10_pow2(q, closer_below);
  const int h = q + floor_log2_pow10(-k) + 1;  // 1..4
  const real_power& g = real_powers[-k - real_powers_min];
  const std::uint64_t vb = round_to_odd(g, cb << h);
  const std::uint64_t vbl = round_to_odd(g, cbl << h);
  const std::uint64_t vbr = round_to_odd(g, cbr << h);
  const std::uint64_t lower = vbl + !even;
  const std::uint64_t upper = vbr - !even;

  // The interval is narrower than ten units: at most one multiple of ten in
  // it, and that one is the answer. Otherwise s or s + 1: the one inside, or
  // if both are, the nearer (a tie to the even one). Which way it goes is
  // data, unpredictable: chosen by arithmetic, not branches.
  const std::uint64_t s = vb >> 2;
  const std::uint64_t sp = s / 10;
  const unsigned up_in = lower <= 40 * sp;
  const unsigned wp_in = 40 * sp + 40 <= upper;
  const unsigned u_in = lower <= 4 * s;
  const unsigned w_in = 4 * s + 4 <= upper;
  const std::uint64_t mid = 4 * s + 2;
  const unsigned nearer_up = (vb > mid) | ((vb == mid) & static_cast<unsigned>(s));
  const unsigned one_in = u_in ^ w_in;
  const unsigned up = (one_in & w_in) | (~one_in & nearer_up & 1);
  const unsigned shorter = static_cast<unsigned>(s >= 10) & (up_in ^ wp_in);
  const std::uint64_t mask = 0 - static_cast<std::uint64_t>(shorter);
  return {((sp + wp_in) & mask) | ((s + up) & ~mask), k + static_cast<int>(shorter)};
}

}  // namespace

char* write_shortest_real(char* out, double value, bool& digits_only) noexcept {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  char* const start = out;
  if (bits >> 63) *out++ = '-';
  const std::uint64_t fraction = bits & (hidden_bit - 1);
  const int biased_exponent = static_cast<int>(bits >> significand_bits) & 0x7ff;
  digits_only = false;
  if (fraction == 0 && biased_exponent == 0) {
    digits_only = true;
    *out = '0';
    return out + 1;
  }

  decimal d = shortest(fraction, biased_exponent);
  while (d.digits % 10 == 0) {
    d.digits /= 10;
    ++d.exponent;
  }
  const int n = count(d.digits);
  const int e = d.exponent + n - 1;  // of the first digit
  const int abs_e = e < 0 ? -e : e;
  const int scientific_length = n + (n > 1) + 2 + (abs_e >= 100 ? 3 : 2);
  const int fixed_length = e >= n - 1 ? e + 1 : e >= 0 ? n + 1 : n + 1 - e;

  if (fixed_length <= scientific_length) {
    if (e >= n - 1) {
      digits_only = true;
      // Above 2^53 the fixed form spells the exact integer, which can differ
      // from the shortest digits padded with zeros.
      if (biased_exponent > exponent_bias) {
        // Fixed wins only below 10^22, so two parts of at most 16 digits.
        const u128 exact = static_cast<u128>(hidden_bit | fraction) << (biased_exponent - exponent_bias);
        const auto high = static_cast<std::uint64_t>(exact / pow10.value[16]);
        const int length = count(high);
        put_digits(out, high, length);
        put_digits(out + length, static_cast<std::uint64_t>(exact % pow10.value[16]), 16);
        return out + length + 16;
      }
      put_digits(out, d.digits, n);
      std::memset(out + n, '0', static_cast<std::size_t>(e + 1 - n));
      return out + e + 1;
    }
    if (e >= 0) {
      // The digits, then the fraction (at most 16 digits) one place on for
      // the point: a fixed 16-byte copy through a register where the room
      // allows (measured faster than the library call), the call only for
      // long integer parts.
      put_digits(out, d.digits, n);
      char* const point = out + e + 1;
      if (point + 1 + 16 <= start + real_text_room) {
        char fraction_digits[16];
        std::memcpy(fraction_digits, point, 16);
        std::memcpy(point + 1, fraction_digits, 16);
      } else {
        std::memmove(point + 1, point, static_cast<std::size_t>(n - e - 1));
      }
      *point = '.';
      return out + n + 1;
    }
    out[0] = '0';
    out[1] = '.';
    std::memset(out + 2, '0', static_cast<std::size_t>(-e - 1));
    put_digits(out + 1 - e, d.digits, n);
    return out + fixed_length;
  }

  put_digits(out + 1, d.digits, n);
  char* p = out + 1;
  if (n > 1) {
    out[0] = out[1];
    out[1] = '.';
    p = out + n + 1;
  } else {
    out[0] = out[1];
  }
  p[0] = 'e';
  p[1] = e < 0 ? '-' : '+';
  if (abs_e >= 100) {
    p[2] = static_cast<char>('0' + abs_e / 100);
    decimal_digits::put_pair(p + 3, static_cast<std::uint32_t>(abs_e % 100));
    return p + 5;
  }
  decimal_digits::put_pair(p + 2, static_cast<std::uint32_t>(abs_e));
  return p + 4;
}

}  // namespace _sorvane_intern
}  // namespace sorvane
