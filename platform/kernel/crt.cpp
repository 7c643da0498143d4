// wcstoul as the 32-bit runtime computes it; rand_s from the system's
// random source.
#include "platform/crt.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

#include "platform/detail/unicode.h"

namespace crt {
namespace {

int digit_value(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'z') return c - L'a' + 10;
  if (c >= L'A' && c <= L'Z') return c - L'A' + 10;
  return 99;  // only ASCII digits and letters count, whatever the script
}

}  // namespace

unsigned long wcstoul(const wchar_t* text, wchar_t** end, int base) {
  const wchar_t* p = text;
  auto set_end = [&](const wchar_t* at) {
    if (end != nullptr) *end = const_cast<wchar_t*>(at);
  };
  if (text == nullptr || base < 0 || base == 1 || base > 36) {
    errno = EINVAL;
    set_end(text);
    return 0;
  }
  while (platform::unicode::is_space(static_cast<char32_t>(*p))) ++p;
  bool negative = false;
  if (*p == L'+' || *p == L'-') {
    negative = *p == L'-';
    ++p;
  }
  const bool hex_prefix = p[0] == L'0' && (p[1] == L'x' || p[1] == L'X') && digit_value(p[2]) < 16;
  if (base == 0) base = hex_prefix ? 16 : (p[0] == L'0' ? 8 : 10);
  if (base == 16 && hex_prefix) p += 2;

  constexpr std::uint64_t kMax = 0xFFFFFFFFu;
  std::uint64_t value = 0;
  bool overflow = false;
  const wchar_t* digits = p;
  for (int d; (d = digit_value(*p)) < base; ++p) {
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    if (value > kMax) {
      overflow = true;
      value = kMax;  // keeps the product small; the result is fixed now
    }
  }
  if (p == digits) {  // no number: nothing is consumed
    set_end(text);
    return 0;
  }
  set_end(p);
  if (overflow) {
    errno = ERANGE;
    return kMax;
  }
  if (negative) value = (0x100000000ull - value) & kMax;
  return static_cast<unsigned long>(value);
}

}  // namespace crt

int rand_s(unsigned int* value) {
  if (value == nullptr) return EINVAL;
  for (;;) {
    const ssize_t got = ::getrandom(value, sizeof *value, 0);
    if (got == static_cast<ssize_t>(sizeof *value)) return 0;
    if (got < 0 && errno != EINTR) return errno;
  }
}
