// Numbers as JSON text: what the dialect's grammar accepts as a number and the
// value it gives, and the text the writer makes of a value. The scanner here
// decides what text is a number and reads its digits; the conversions between
// decimal and binary reals are the libraries': fast_float reads them
// (correctly rounded), Dragonbox finds the shortest digits that read back,
// laid out as std::to_chars lays them out. So every written real reads back
// bit for bit. Digits are put down from one table of digit pairs
// (decimal_digits.h): std::to_chars's integer text, a chain of divisions,
// took 12 % more instructions to save citm_catalog.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sorvane/formats/decimal_digits.h"

namespace sorvane {
namespace _sorvane_intern {

// The value of one hexadecimal digit, -1 for any other byte.
inline int hex_digit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

enum class number_kind { none, hex, real, integer };

struct number_match {
  number_kind kind = number_kind::none;
  const char* end = nullptr;  // behind the matched text
  std::int64_t integer = 0;   // hex and integer
  double real = 0.0;          // real
};

// The number starting at p (whitespace already skipped), tried in the
// grammar's order: "$" hexadecimal, strict real (a point or an exponent
// needed), decimal integer, then the words of the special reals.
number_match scan_number(const char* p, const char* end) noexcept;

// The writers put a number's text at out and answer the end of it; out has
// room for max_number_text bytes.
constexpr std::size_t max_number_text = 32;

char* write_hex_integer(char* out, std::int64_t value) noexcept;
// Decimal, or "$" and hexadecimal digits of the two's complement. Inline: a
// writer calls it for every integer.
inline char* write_integer(char* out, std::int64_t value, bool hex) noexcept {
  if (hex) return write_hex_integer(out, value);
  auto magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0 - magnitude;
  }
  return decimal_digits::write(out, magnitude);
}
// Shortest round-trip text, ".0" added when it has neither point nor
// exponent; infinities and NaNs as their words.
char* write_real(char* out, double value) noexcept;

}  // namespace _sorvane_intern
}  // namespace sorvane
