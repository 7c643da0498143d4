#include "sorvane/formats/json_numbers.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "sorvane/formats/decimal_digits.h"
#include "sorvane/formats/json_literals.h"
#include "sorvane/formats/real_powers.h"
#include "sorvane/formats/real_text.h"

namespace sorvane {
namespace _sorvane_intern {
namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

const char* digit_run(const char* p, const char* end) noexcept {
  while (p != end && is_digit(*p)) ++p;
  return p;
}

// The grammar accumulates the digit runs of a real in a double and refuses a
// run at the digit that would overflow it. Only runs of hundreds of digits
// can; below that the run is always whole.
const char* overflowing_digit(const char* first, const char* last) noexcept {
  if (last - first < 300) return nullptr;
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

// "$", an optional sign and hexadecimal digits in the signed 64-bit range, or
// without a sign anything up to 2^64 - 1, taken as two's complement.
bool scan_hex(const char* p, const char* end, number_match& m) noexcept {
  if (p == end || *p != json_literals[literal_hex][0]) return false;
  ++p;
  char sign = 0;
  if (p != end && (*p == '+' || *p == '-')) sign = *p++;
  std::uint64_t magnitude = 0;
  const char* digits = p;
  for (int d; p != end && (d = hex_digit(*p)) >= 0; ++p) {
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() >> 4)) return false;
    magnitude = (magnitude << 4) | static_cast<unsigned>(d);
  }
  if (p == digits) return false;
  constexpr std::uint64_t int64_max = std::numeric_limits<std::int64_t>::max();
  if (sign == '-') {
    if (magnitude > int64_max + 1) return false;
    m.integer = static_cast<std::int64_t>(0 - magnitude);
  } else {
    if (sign == '+' && magnitude > int64_max) return false;
    m.integer = static_cast<std::int64_t>(magnitude);
  }
  m.kind = number_kind::hex;
  m.end = p;
  return true;
}

// Optional sign; digits; optionally a point and digits; optionally e, sign and
// digits. At least one digit before or after the point, and a point or an
// exponent.
bool scan_real(const char* first, const char* end, number_match& m) noexcept {
  const char* p = first;
  if (p != end && (*p == '+' || *p == '-')) ++p;
  const char* run = digit_run(p, end);
  if (overflowing_digit(p, run)) return false;
  const bool got_number = run != p;
  p = run;
  bool exponent = false;
  if (p != end && *p == '.') {
    ++p;
    run = digit_run(p, end);
    if (const char* stop = overflowing_digit(p, run)) {
      // The fraction ends where the overflow stopped it, with no exponent.
      if (!got_number) return false;
      p = stop;
    } else {
      if (run == p && !got_number) return false;
      p = run;
      exponent = p != end && (*p == 'e' || *p == 'E');
    }
  } else {
    if (!got_number) return false;
    exponent = p != end && (*p == 'e' || *p == 'E');
    if (!exponent) return false;
  }
  if (exponent) {
    ++p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    run = digit_run(p, end);
    if (run == p || overflowing_digit(p, run)) return false;
    p = run;
  }
  m.kind = number_kind::real;
  m.end = p;
  m.real = read_real(first, p);
  return true;
}

// Optional sign and decimal digits within the signed 64-bit range.
bool scan_integer(const char* p, const char* end, number_match& m) noexcept {
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char* digits = p;
  std::uint64_t magnitude = 0;
  constexpr std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() / 10;
  for (; p != end && is_digit(*p); ++p) {
    const unsigned d = static_cast<unsigned>(*p - '0');
    if (magnitude > limit || magnitude * 10 > std::numeric_limits<std::uint64_t>::max() - d) return false;
    magnitude = magnitude * 10 + d;
  }
  if (p == digits) return false;
  constexpr std::uint64_t int64_max = std::numeric_limits<std::int64_t>::max();
  if (magnitude > int64_max + (negative ? 1u : 0u)) return false;
  m.integer = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  m.kind = number_kind::integer;
  m.end = p;
  return true;
}

// Decimal integers of up to 18 digits are within the signed 64-bit range.
constexpr int most_integer_digits = 18;

// Decimal to double by one 128-bit multiplication (Eisel and Lemire) for a
// significand w of at most 19 digits and a power of ten q within +-27: for
// such inputs the product always decides the rounding, so the result is the
// correctly rounded one, bit for bit what std::from_chars gives. The 128 bits
// of 10^q are the real writer's table (5^q normalised, rounded up); for q >= 0
// the power is exact and its low word 1, which the second product, w * low
// shifted down by 64, never sees.
constexpr int most_digits = 19, smallest_power = -27, largest_power = 27;
static_assert(smallest_power >= real_powers_min && largest_power <= real_powers_max, "the table holds them");

inline __attribute__((always_inline)) bool decimal_to_double(std::uint64_t w, int q, bool negative,
                                                     double& out) noexcept {
  if (q < smallest_power || q > largest_power || w == 0) return false;
  const int lz = __builtin_clzll(w);
  w <<= lz;
  const real_power& t = real_powers[q - real_powers_min];
  unsigned __int128 first = static_cast<unsigned __int128>(w) * t.high;
  std::uint64_t high = static_cast<std::uint64_t>(first >> 64), low = static_cast<std::uint64_t>(first);
  constexpr std::uint64_t precision_mask = ~std::uint64_t{0} >> 55;
  if ((high & precision_mask) == precision_mask) {
    const auto second_high = static_cast<std::uint64_t>((static_cast<unsigned __int128>(w) * t.low) >> 64);
    low += second_high;
    if (second_high > low) ++high;
  }
  const int upperbit = static_cast<int>(high >> 63);
  const int shift = upperbit + 64 - 52 - 3;
  std::uint64_t mantissa = high >> shift;
  int power2 = (((152170 + 65536) * q) >> 16) + 63 + upperbit - lz + 1023;
  if (power2 <= 0) return false;
  if (low <= 1 && q >= -4 && q <= 23 && (mantissa & 3) == 1 && (mantissa << shift) == high) mantissa &= ~std::uint64_t{1};
  mantissa += mantissa & 1;
  mantissa >>= 1;
  if (mantissa >= (std::uint64_t{2} << 52)) {
    mantissa = std::uint64_t{1} << 52;
    ++power2;
  }
  if (power2 >= 0x7FF) return false;
  const std::uint64_t bits = (mantissa & ~(std::uint64_t{1} << 52)) | (static_cast<std::uint64_t>(power2) << 52) |
                             (static_cast<std::uint64_t>(negative) << 63);
  std::memcpy(&out, &bits, sizeof out);
  return true;
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first byte of a word is its lowest");

using decimal_digits::pow10;

std::uint64_t load_word(const char* p) noexcept {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// How many of the word's eight bytes, from the first on, are digits. The
// high bit of each byte that is no digit is set; what a carry or borrow marks
// lies above the first such byte, which alone counts.
unsigned leading_digits(std::uint64_t v) noexcept {
  const std::uint64_t others = ((v + 0x4646464646464646u) | (v - 0x3030303030303030u)) & 0x8080808080808080u;
  return others != 0 ? static_cast<unsigned>(__builtin_ctzll(others)) >> 3 : 8;
}

// The value of the word's first `count` (1 to 8) bytes, all digits: a SWAR
// reading in three multiplications instead of a chain of eight.
std::uint32_t digits_value(std::uint64_t v, unsigned count) noexcept {
  v -= 0x3030303030303030u;
  v <<= 8 * (8 - count);  // the digits last, leading zeros before them
  v = v * 10 + (v >> 8);  // pairs
  v = (((v & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
       (((v >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
      32;
  return static_cast<std::uint32_t>(v);
}

// The digits at p, up to eight and at most `most` of them, read in one step
// when eight bytes are there: their count, and their value added to w. 0
// when there is no digit or fewer than eight bytes are left (the byte loop's
// part).
unsigned take_digits(const char* p, const char* end, std::ptrdiff_t most, std::uint64_t& w) noexcept {
  if (end - p < 8) return 0;
  const std::uint64_t v = load_word(p);
  std::ptrdiff_t count = leading_digits(v);
  if (count > most) count = most;
  if (count <= 0) return 0;
  w = w * pow10.value[count] + digits_value(v, static_cast<unsigned>(count));
  return static_cast<unsigned>(count);
}

// Most numbers are plain decimals: an optional sign, up to 19 digits with or
// without a point, an optional short exponent. Nothing earlier in the
// grammar's order can match them and none of their runs can overflow, so
// they are taken in one pass, the value with them; anything else (no digit
// before the point, longer runs, an exponent without digits) is left to the
// grammar's order.
bool scan_decimal(const char* first, const char* end, number_match& m) noexcept {
  constexpr std::ptrdiff_t most_exponent_digits = 5;
  const char* p = first;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char* const digits = p;
  std::uint64_t w = 0;
  // Up to eight digits at once; the byte loop takes the rest (integer parts
  // are mostly short: a second step costs more than it saves), reads near the
  // end of the text and refuses a digit past the limit.
  p += take_digits(p, end, most_digits, w);
  for (; p != end && is_digit(*p); ++p) {
    if (p - digits == most_digits) return false;
    w = w * 10 + static_cast<unsigned>(*p - '0');
  }
  if (p == digits) return false;
  const bool point = p != end && *p == '.';
  if (!point && (p == end || (*p != 'e' && *p != 'E'))) {
    if (p - digits > most_integer_digits) return false;
    m.integer = negative ? -static_cast<std::int64_t>(w) : static_cast<std::int64_t>(w);
    m.kind = number_kind::integer;
    m.end = p;
    return true;
  }
  int q = 0;
  if (point) {
    const char* const fraction = ++p;
    // Fractions as long as a double's digits: eight and then the rest.
    for (unsigned n; (n = take_digits(p, end, most_digits - (p - 1 - digits), w)) != 0;) {
      p += n;
      if (n < 8) break;
    }
    for (; p != end && is_digit(*p); ++p) {
      if (p - 1 - digits == most_digits) return false;
      w = w * 10 + static_cast<unsigned>(*p - '0');
    }
    q = -static_cast<int>(p - fraction);
  }
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool exponent_negative = false;
    if (p != end && (*p == '+' || *p == '-')) exponent_negative = *p++ == '-';
    const char* const exponent = p;
    int e = 0;
    for (; p != end && is_digit(*p); ++p) {
      if (p - exponent == most_exponent_digits) return false;
      e = e * 10 + (*p - '0');
    }
    if (p == exponent) return false;
    q += exponent_negative ? -e : e;
  }
  m.kind = number_kind::real;
  m.end = p;
  if (w == 0) m.real = negative ? -0.0 : 0.0;
  else if (!decimal_to_double(w, q, negative, m.real)) m.real = read_real(first, p);
  return true;
}

// A digit run read from at most two words, its value taken into w (modulo
// 2^64: a longer number is refused by its count): its length, 16 when it may
// go on.
unsigned short_run(const char* p, std::uint64_t& w) noexcept {
  std::uint64_t v = load_word(p);
  const unsigned n = leading_digits(v);
  if (n == 0) return 0;
  w = w * pow10.value[n] + digits_value(v, n);
  if (n < 8) return n;
  v = load_word(p + 8);
  const unsigned more = leading_digits(v);
  if (more == 0 || more == 8) return 8 + more;
  w = w * pow10.value[more] + digits_value(v, more);
  return 8 + more;
}

// The usual shape of a plain decimal, read with no check of the end per
// byte: an optional sign and either an integer of up to eighteen digits or up
// to fifteen integer digits, a point and up to fifteen fraction digits,
// nineteen digits in all; no exponent. Its text, end and value are those
// scan_decimal gives; any other shape, a value decimal_to_double cannot take
// and a number too near the end of the text for the words are left to the
// grammar's order.
constexpr unsigned most_short_run = 15;
constexpr std::ptrdiff_t short_decimal_room = 1 + most_short_run + 1 + 16;  // sign, run, point, two words
static_assert(1 + most_integer_digits + 1 <= short_decimal_room, "the integer's bytes are there too");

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

// Out of range: infinity when the first significant digit, moved by the
// exponent, stands above the units place, else zero.
double out_of_range_real(const char* first, const char* last) noexcept {
  const char* p = first;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  long long integer_digits = 0;  // from the first significant one on
  long long fraction_zeros = 0;  // before the first significant one
  bool after_point = false, found = false;
  for (; p != last && *p != 'e' && *p != 'E'; ++p) {
    if (*p == '.') {
      after_point = true;
    } else if (!after_point) {
      if (found || *p != '0') found = true, ++integer_digits;
    } else if (!found) {
      if (*p == '0') ++fraction_zeros;
      else found = true;
    }
  }
  const long long position = integer_digits > 0 ? integer_digits - 1 : -(fraction_zeros + 1);
  long long exponent = 0;
  if (p != last) {
    ++p;
    const bool exponent_negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    for (; p != last; ++p)
      if (exponent < 1000000000) exponent = exponent * 10 + (*p - '0');
    if (exponent_negative) exponent = -exponent;
  }
  const double magnitude = position + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -magnitude : magnitude;
}

// Out of line, so that the short form's path stays small.
__attribute__((noinline)) number_match scan_in_grammar_order(const char* p, const char* end) noexcept {
  number_match m;
  if (scan_decimal(p, end, m) || scan_hex(p, end, m) || scan_real(p, end, m) || scan_integer(p, end, m) ||
      scan_special(p, end, m))
    return m;
  return number_match{};
}

}  // namespace

number_match scan_number(const char* first, const char* end) noexcept {
  if (end - first >= short_decimal_room) {
    // A branch, not a select: the parser's own test of the first byte
    // foretells it, and the words' addresses then do not wait for the sign.
    const char* p = first;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    // The integer part byte by byte after a whole word of digits: its length
    // then comes from predicted branches, which the next number's reading
    // need not wait for.
    std::uint64_t w = 0;
    const char* q = p;
    const std::uint64_t head = load_word(p);
    if (leading_digits(head) == 8) {
      w = digits_value(head, 8);
      q += 8;
    }
    for (; q - p <= most_integer_digits && is_digit(*q); ++q) w = w * 10 + static_cast<unsigned>(*q - '0');
    const unsigned integer_digits = static_cast<unsigned>(q - p);
    if (integer_digits != 0 && integer_digits <= unsigned{most_integer_digits}) {
      p += integer_digits;
      if (*p != '.') {
        if (*p != 'e' && *p != 'E')
          return {number_kind::integer, p, negative ? -static_cast<std::int64_t>(w) : static_cast<std::int64_t>(w)};
      } else if (integer_digits <= most_short_run) {
        const unsigned fraction_digits = short_run(++p, w);  // none is fine: "1." reads as 1
        p += fraction_digits;
        if (fraction_digits <= most_short_run && integer_digits + fraction_digits <= unsigned{most_digits} &&
            *p != 'e' && *p != 'E') {
          if (w == 0) return {number_kind::real, p, 0, negative ? -0.0 : 0.0};
          double value;
          if (decimal_to_double(w, -static_cast<int>(fraction_digits), negative, value))
            return {number_kind::real, p, 0, value};
        }
      }
    }
  }
  return scan_in_grammar_order(first, end);
}

double read_real(const char* first, const char* last) noexcept {
  const char* text = first != last && *first == '+' ? first + 1 : first;
  double value = 0;
  const auto result = std::from_chars(text, last, value);
  if (result.ec == std::errc::result_out_of_range) return out_of_range_real(first, last);
  return value;
}

char* write_hex_integer(char* out, std::int64_t value) noexcept {
  const char* prefix = json_literals[literal_hex];
  const std::size_t n = std::strlen(prefix);
  std::memcpy(out, prefix, n);
  return std::to_chars(out + n, out + max_number_text, static_cast<std::uint64_t>(value), 16).ptr;
}

char* write_real(char* out, double value) noexcept {
  if (!std::isfinite(value)) {
    const char* word = json_special_reals[std::isnan(value) ? 1 : 0][std::signbit(value) ? 1 : 0];
    const std::size_t n = std::strlen(word);
    std::memcpy(out, word, n);
    return out + n;
  }
  static_assert(real_text_room <= max_number_text && max_real_text + 2 <= max_number_text, "room for the \".0\"");
  bool digits_only;
  char* const end = write_shortest_real(out, value, digits_only);
  if (!digits_only) return end;
  std::memcpy(end, ".0", 2);
  return end + 2;
}

}  // namespace _sorvane_intern
}  // namespace sorvane
