#include "sorvane/formats/json_numbers.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "sorvane/formats/json_literals.h"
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
  if (p == end || *p != '$') return false;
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

// Most numbers are short plain integers: up to 18 digits, with neither a point
// nor an exponent behind them, nothing else in the grammar's order can match
// them and they cannot overflow. Taken in one pass; anything else is left to
// the grammar's order.
bool scan_short_integer(const char* p, const char* end, number_match& m) noexcept {
  constexpr std::ptrdiff_t most_digits = 18;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char* digits = p;
  std::uint64_t magnitude = 0;
  for (; p != end && is_digit(*p) && p - digits <= most_digits; ++p)
    magnitude = magnitude * 10 + static_cast<unsigned>(*p - '0');
  if (p == digits || p - digits > most_digits) return false;
  if (p != end && (*p == '.' || *p == 'e' || *p == 'E')) return false;
  m.integer = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  m.kind = number_kind::integer;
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

}  // namespace

number_match scan_number(const char* p, const char* end) noexcept {
  number_match m;
  if (scan_short_integer(p, end, m) || scan_hex(p, end, m) || scan_real(p, end, m) || scan_integer(p, end, m) ||
      scan_special(p, end, m))
    return m;
  return number_match{};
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
  char* const end = write_shortest_real(out, value);
  // A few bytes: a plain loop, not two library searches.
  for (const char* p = out; p != end; ++p)
    if (*p == '.' || *p == 'e') return end;
  std::memcpy(end, ".0", 2);
  return end + 2;
}

}  // namespace _sorvane_intern
}  // namespace sorvane
