#include "sorvane/formats/json_numbers.h"

#include <dragonbox/dragonbox.h>
#include <fast_float/fast_float.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "sorvane/formats/json_literals.h"

namespace sorvane {
namespace _sorvane_intern {
namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first byte of a word is its lowest");

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

bool is_exponent_mark(const char* p, const char* end) noexcept { return p != end && (*p == 'e' || *p == 'E'); }

// The one sign rule, for numbers and exponents alike: an optional '+' or '-'.
enum class sign { none, plus, minus };

sign take_sign(const char*& p, const char* end) noexcept {
  if (p == end || (*p != '+' && *p != '-')) return sign::none;
  return *p++ == '-' ? sign::minus : sign::plus;
}

// A magnitude under its sign as a signed 64-bit value: a minus reaches -2^63,
// a plus stops at 2^63 - 1. Without a sign, decimal stops there too, while
// hexadecimal takes all 64 bits as two's complement ("$ffffffffffffffff" is
// -1), as the writer prints a negative value.
bool signed_value(std::uint64_t magnitude, sign s, bool two_complement, std::int64_t& out) noexcept {
  constexpr std::uint64_t int64_max = std::numeric_limits<std::int64_t>::max();
  const std::uint64_t limit = s == sign::minus                   ? int64_max + 1
                              : s == sign::none && two_complement ? std::numeric_limits<std::uint64_t>::max()
                                                                  : int64_max;
  if (magnitude > limit) return false;
  out = static_cast<std::int64_t>(s == sign::minus ? 0 - magnitude : magnitude);
  return true;
}

// The whole run [first, last) of digits in base as an unsigned 64-bit value;
// false when there is none or it needs more bits.
bool read_magnitude(const char* first, const char* last, int base, std::uint64_t& out) noexcept {
  if (first == last) return false;
  const auto result = std::from_chars(first, last, out, base);
  return result.ec == std::errc() && result.ptr == last;
}

// How many of the word's eight bytes, from the first on, are digits. The
// high bit of each byte that is no digit is set; what a carry or borrow marks
// lies above the first such byte, which alone counts.
unsigned leading_digits(std::uint64_t v) noexcept {
  const std::uint64_t others = ((v + 0x4646464646464646u) | (v - 0x3030303030303030u)) & 0x8080808080808080u;
  return others != 0 ? static_cast<unsigned>(__builtin_ctzll(others)) >> 3 : 8;
}

// The value of the word's first `count` (1 to 8) bytes, all digits: three
// multiplications instead of a chain of eight.
std::uint32_t digits_value(std::uint64_t v, unsigned count) noexcept {
  v -= 0x3030303030303030u;
  v <<= 8 * (8 - count);  // the digits last, leading zeros before them
  v = v * 10 + (v >> 8);  // pairs
  v = (((v & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
       (((v >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
      32;
  return static_cast<std::uint32_t>(v);
}

// The run of decimal digits at p, eight at a time while the text has eight
// bytes left; their value is taken into w (modulo 2^64: callers count the
// digits and read longer runs otherwise). Answers the end of the run.
inline __attribute__((always_inline)) const char* read_digits(const char* p, const char* end,
                                                             std::uint64_t& w) noexcept {
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    const unsigned n = leading_digits(word);
    if (n == 0) return p;
    w = w * decimal_digits::pow10.value[n] + digits_value(word, n);
    p += n;
    if (n < 8) return p;
  }
  for (; p != end && is_digit(*p); ++p) w = w * 10 + static_cast<unsigned>(*p - '0');
  return p;
}

// The grammar accumulates the digit runs of a real in a double and refuses a
// run at the digit that would overflow it. Only runs of hundreds of digits
// can; below that the run is always whole.
constexpr std::ptrdiff_t shortest_overflowing_run = 300;

const char* overflowing_digit(const char* first, const char* last) noexcept {
  if (last - first < shortest_overflowing_run) return nullptr;
  static const double max = std::numeric_limits<double>::max();
  static const double max_div_radix = max / 10;
  double n = 0;
  for (const char* p = first; p != last; ++p) {
    const double digit = *p - '0';
    if (n > max_div_radix) return p;
    n *= 10;
    if (n > max - digit) return p;
    n += digit;
  }
  return nullptr;
}

// "$", an optional sign and hexadecimal digits (see signed_value).
bool scan_hex(const char* p, const char* end, number_match& m) noexcept {
  ++p;
  const sign s = take_sign(p, end);
  const char* const digits = p;
  while (p != end && hex_digit(*p) >= 0) ++p;
  std::uint64_t magnitude;
  if (!read_magnitude(digits, p, 16, magnitude) || !signed_value(magnitude, s, true, m.integer)) return false;
  m.kind = number_kind::hex;
  m.end = p;
  return true;
}

bool scan_special(const char* p, const char* end, number_match& m) noexcept {
  for (int nan = 0; nan < 2; ++nan) {
    for (int negative = 0; negative < 2; ++negative) {
      const char* word = json_special_reals[nan][negative];
      const std::size_t n = std::strlen(word);
      if (static_cast<std::size_t>(end - p) >= n && std::memcmp(p, word, n) == 0) {
        const double magnitude =
            nan ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
        m.kind = number_kind::real;
        m.real = std::copysign(magnitude, negative ? -1.0 : 1.0);
        m.end = p + n;
        return true;
      }
    }
  }
  return false;
}

// The double nearest to the decimal text [digits, last) of a strict real
// without its sign, negated for a minus; beyond the double range infinity,
// below it 0, as the library rounds.
double read_real(const char* digits, const char* last, bool negative) noexcept {
  double value = 0;
  fast_float::from_chars(digits, last, value);
  return negative ? -value : value;
}

// Significands of up to 19 digits fit 64 bits; exponents of up to 9 digits
// fit an int.
constexpr std::ptrdiff_t most_significand_digits = 19, most_exponent_digits = 9;

// The real of the text [digits, last) behind its sign, from what the scanner
// read: the significand w of `count` digits and the power of ten q, when both
// were within the limits above. The library's Eisel-Lemire step takes them as
// they are (its from_chars, reading the text again, made a canada parse take
// half again as many instructions); the few it cannot decide, and longer
// texts, it reads from the text.
double decimal_real(const char* digits, const char* last, std::uint64_t w, std::int64_t q, std::ptrdiff_t count,
                    bool exact_exponent, bool negative) noexcept {
  if (count > most_significand_digits || !exact_exponent) return read_real(digits, last, negative);
  using binary = fast_float::binary_format<double>;
  const fast_float::adjusted_mantissa am = fast_float::compute_float<binary>(q, w);
  if (am.power2 < 0) return read_real(digits, last, negative);
  double value;
  fast_float::to_float(negative, am, value);
  return value;
}

// The rest of a strict real from the end of its integer digits (at p, which
// holds a point or an exponent mark): optionally a point and digits,
// optionally e, a sign and digits; at least one digit before or after the
// point. w holds the integer digits' value.
bool scan_real(const char* digits, const char* p, const char* end, std::uint64_t w, bool negative,
               number_match& m) noexcept {
  const char* const integer_end = p;
  const bool whole = integer_end != digits;
  const bool point = *p == '.';
  const char* const fraction = point ? ++p : p;
  if (point) p = read_digits(p, end, w);
  const char* const fraction_end = p;
  if (!whole && fraction_end == fraction) return false;
  // One length test for both runs: only long ones can overflow.
  const char* stop = nullptr;
  if (fraction_end - digits >= shortest_overflowing_run) {
    if (overflowing_digit(digits, integer_end)) return false;
    stop = overflowing_digit(fraction, fraction_end);
  }
  std::int64_t q = -(fraction_end - fraction);
  bool exact_exponent = true;
  if (stop) {
    // An overflowing fraction ends where the overflow stopped it, with no
    // exponent.
    if (!whole) return false;
    p = stop;
  } else if (is_exponent_mark(p, end)) {
    ++p;
    const bool negative_exponent = take_sign(p, end) == sign::minus;
    const char* const exponent = p;
    std::uint64_t e = 0;
    p = read_digits(p, end, e);
    if (p == exponent || overflowing_digit(exponent, p)) return false;
    exact_exponent = p - exponent <= most_exponent_digits;
    q += negative_exponent ? -static_cast<std::int64_t>(e) : static_cast<std::int64_t>(e);
  }
  m.kind = number_kind::real;
  m.end = p;
  m.real = decimal_real(digits, p, w, q, (integer_end - digits) + (fraction_end - fraction), exact_exponent, negative);
  return true;
}

}  // namespace

// One pass over the text in the grammar's order: "$" hexadecimal; else a sign
// and integer digits, which a strict real (a point or an exponent needed)
// continues or which stand as a decimal integer; else the special words.
number_match scan_number(const char* first, const char* end) noexcept {
  number_match m;
  if (first != end && *first == json_literals[literal_hex][0])
    return scan_hex(first, end, m) ? m : number_match{};
  const char* p = first;
  const sign s = take_sign(p, end);
  const char* const digits = p;
  std::uint64_t w = 0;
  // Integer parts are mostly short: byte by byte, whose predicted branches
  // cost less than reading words.
  for (; p != end && is_digit(*p); ++p) w = w * 10 + static_cast<unsigned>(*p - '0');
  if (p != end && (*p == '.' || *p == 'e' || *p == 'E') && scan_real(digits, p, end, w, s == sign::minus, m))
    return m;
  std::uint64_t magnitude = w;
  if (p != digits && (p - digits <= most_significand_digits || read_magnitude(digits, p, 10, magnitude)) &&
      signed_value(magnitude, s, false, m.integer)) {
    m.kind = number_kind::integer;
    m.end = p;
    return m;
  }
  return scan_special(first, end, m) ? m : number_match{};
}

char* write_hex_integer(char* out, std::int64_t value) noexcept {
  const char* prefix = json_literals[literal_hex];
  const std::size_t n = std::strlen(prefix);
  std::memcpy(out, prefix, n);
  return std::to_chars(out + n, out + max_number_text, static_cast<std::uint64_t>(value), 16).ptr;
}

// The text std::to_chars(first, last, value) writes, the shortest that reads
// back: fixed ("0.001", "1234567") unless scientific ("1e-04", "1.5e+300")
// is shorter. The digits come from Dragonbox, in about half the library's
// time (the reals' text is the larger part of saving a document of reals);
// fixed integers from 2^53 up, where the exact integer the library spells can
// differ from the shortest digits padded with zeros, it writes itself.
char* write_real(char* out, double value) noexcept {
  if (!std::isfinite(value)) {
    const char* word = json_special_reals[std::isnan(value) ? 1 : 0][std::signbit(value) ? 1 : 0];
    const std::size_t n = std::strlen(word);
    std::memcpy(out, word, n);
    return out + n;
  }
  char* const limit = out + max_number_text;
  if (std::signbit(value)) *out++ = '-';
  if (value == 0) {
    std::memcpy(out, "0.0", 3);
    return out + 3;
  }
  const auto decimal = jkj::dragonbox::to_decimal(value, jkj::dragonbox::policy::sign::ignore);
  // The digits, one place on: the first moves before a point.
  const int n = decimal_digits::count(decimal.significand);
  decimal_digits::put_digits(out + 1, decimal.significand, n);
  char* const digits_end = out + 1 + n;
  const int e = decimal.exponent + n - 1;  // of the first digit
  const int abs_e = e < 0 ? -e : e;
  const int scientific_length = n + (n > 1) + 2 + (abs_e >= 100 ? 3 : 2);
  const int fixed_length = e >= n - 1 ? e + 1 : e >= 0 ? n + 1 : n + 1 - e;
  if (fixed_length > scientific_length) {
    out[0] = out[1];
    char* p = out + 1;
    if (n > 1) {
      *p = '.';
      p = digits_end;
    }
    *p++ = 'e';
    *p++ = e < 0 ? '-' : '+';
    if (abs_e >= 100) *p++ = static_cast<char>('0' + abs_e / 100);
    decimal_digits::put_pair(p, static_cast<std::uint32_t>(abs_e % 100));
    return p + 2;
  }
  char* end;
  if (e >= n - 1) {
    // An integer: the digits and zeros, or from 2^53 up the exact value.
    if (std::fabs(value) >= 0x1p53) {
      end = std::to_chars(out, limit, std::fabs(value)).ptr;
    } else {
      std::memmove(out, out + 1, static_cast<std::size_t>(n));
      std::memset(out + n, '0', static_cast<std::size_t>(e + 1 - n));
      end = out + e + 1;
    }
    // Digits alone would read back as an integer.
    std::memcpy(end, ".0", 2);
    return end + 2;
  }
  if (e >= 0) {
    std::memmove(out, out + 1, static_cast<std::size_t>(e + 1));
    out[e + 1] = '.';
    return digits_end;
  }
  std::memmove(out + 1 - e, out + 1, static_cast<std::size_t>(n));
  out[0] = '0';
  out[1] = '.';
  std::memset(out + 2, '0', static_cast<std::size_t>(-e - 1));
  return out + fixed_length;
}

}  // namespace _sorvane_intern
}  // namespace sorvane
