// Regex traits over the layer's locale.
#include "platform/regex.h"

#include "platform/locale.h"

namespace platform {

unicode_wregex_traits::unicode_wregex_traits() { imbue(make_locale("C")); }

// Digits, then letters of either case, give values 0 to 35, and any value not below radix is
// refused: 'F' gives 15 in radix 16 but -1 in radix 10.
int unicode_wregex_traits::value(wchar_t c, int radix) const {
  int v = -1;
  if (c >= L'0' && c <= L'9') v = c - L'0';
  else if (c >= L'a' && c <= L'z') v = c - L'a' + 10;
  else if (c >= L'A' && c <= L'Z') v = c - L'A' + 10;
  return v < radix ? v : -1;
}

boost::intmax_t unicode_wregex_traits::toi(const wchar_t*& first, const wchar_t* last,
                                           int radix) const {
  if (radix < 0) radix = -radix;
  // Stays -1 when the first character is no digit, so a number with no digits reads as -1; first
  // is left at the first character not read.
  boost::intmax_t result = -1;
  for (; first != last; ++first) {
    const int v = value(*first, radix);
    if (v < 0) break;
    if (result < 0) result = 0;
    if (result > (INTMAX_MAX - v) / radix) return -1;  // too large: the pattern is refused
    result = result * radix + v;
  }
  return result;
}

}  // namespace platform
