// The dialect's one rule for escapes in quoted text: the reader accepts by
// it and the writer checks by it, so what is written always loads.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "sorvane/formats/json_numbers.h"

namespace sorvane {
namespace _sorvane_intern {

// The length of the escape whose backslash is at p, within [p, end); 0 when
// refused. A backslash takes the byte after it, \x (or \X) one or two
// hexadecimal digits worth at most 7f.
inline std::size_t escape_length(const char* p, const char* end) noexcept {
  if (end - p < 2) return 0;
  if (p[1] != 'x' && p[1] != 'X') return 2;
  if (end - p < 3 || hex_digit(p[2]) < 0) return 0;
  if (end - p < 4 || hex_digit(p[3]) < 0) return 3;
  return hex_digit(p[2]) * 16 + hex_digit(p[3]) <= 0x7f ? 4 : 0;
}

// Whether stored text, put between quotes as the writer puts it, reads back
// as itself: every escape passes escape_length. A quote the writer escapes is
// no hexadecimal digit either way, and a lone backslash at the end is
// completed by the writer.
inline bool escapes_readable(std::string_view text) noexcept {
  const char* const end = text.data() + text.size();
  const char* p = static_cast<const char*>(std::memchr(text.data(), '\\', text.size()));
  while (p != nullptr) {
    if (end - p == 1) return true;
    const std::size_t n = escape_length(p, end);
    if (n == 0) return false;
    p += n;
    p = static_cast<const char*>(std::memchr(p, '\\', static_cast<std::size_t>(end - p)));
  }
  return true;
}

}  // namespace _sorvane_intern
}  // namespace sorvane
