// WideCharToMultiByte from UTF-16 units into CP_ACP (UTF-8 here), CP_UTF8 and
// CP_UTF7. Unpaired surrogates become U+FFFD, so no input fails a conversion.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/detail/utf7.h"
#include "platform/detail/utf8.h"
#include "platform/kernel.h"
#include "platform/surrogates.h"
#include "kernel/unit_sink.h"

namespace {

using byte_sink = platform::unit_sink<char>;

// The character at p (p < end), moving p past it; a surrogate without its
// partner is U+FFFD.
char32_t next_character(const char16_t*& p, const char16_t* end) {
  const char32_t u = *p++;
  if (platform::is_high_surrogate(u) && p < end && platform::is_low_surrogate(*p))
    return platform::from_surrogate_pair(u, *p++);
  return platform::is_surrogate(u) ? platform::replacement_character : u;
}

void encode_utf8(const char16_t* p, const char16_t* end, byte_sink& out) {
  while (p < end) {
    const char16_t* const run = p;
    p = platform::ascii_run_end(p, end);
    if (p != run) {
      out.put_run(run, static_cast<std::size_t>(p - run));
      continue;
    }
    char buf[4];
    const int n = platform::utf8::encode_escaped(next_character(p, end), buf);  // never a surrogate here
    for (int i = 0; i < n; ++i) out.put(buf[i]);
  }
}

// is_direct without a branch, so that four units can be judged at once.
bool direct_unit(char16_t u) { return platform::utf7::direct_characters[u & 0xFF] & (u < 0x100); }

// The end of the run of direct characters that starts at p.
const char16_t* direct_run_end(const char16_t* p, const char16_t* end) {
  while (end - p >= 4 && (direct_unit(p[0]) & direct_unit(p[1]) & direct_unit(p[2]) & direct_unit(p[3]))) p += 4;
  while (p < end && direct_unit(*p)) ++p;
  return p;
}

// As the Windows encoder writes it: direct characters stand as themselves,
// '+' is "+-", everything else goes into base64 runs of UTF-16 units, each
// run closed with '-'.
void encode_utf7(const char16_t* p, const char16_t* end, byte_sink& out) {
  bool in_run = false;
  std::uint32_t bits = 0;
  int nbits = 0;
  auto close_run = [&] {
    if (!in_run) return;
    if (nbits > 0) out.put(platform::utf7::base64_digits[(bits << (6 - nbits)) & 63]);
    out.put('-');
    in_run = false;
    bits = 0;
    nbits = 0;
  };
  auto put_unit = [&](char32_t u) {
    bits = (bits << 16) | u;
    nbits += 16;
    while (nbits >= 6) {
      nbits -= 6;
      out.put(platform::utf7::base64_digits[(bits >> nbits) & 63]);
    }
    bits &= (1u << nbits) - 1;
  };
  while (p < end) {
    const char16_t* const run = direct_run_end(p, end);
    if (run != p) {
      close_run();
      out.put_run(p, static_cast<std::size_t>(run - p));
      p = run;
      continue;
    }
    const char32_t c = next_character(p, end);
    if (c == U'+') {
      close_run();
      out.put('+');
      out.put('-');
    } else {
      if (!in_run) out.put('+');
      in_run = true;
      platform::put_utf16_units(c, put_unit);
    }
  }
  close_run();
}

}  // namespace

int WideCharToMultiByte(UINT code_page, DWORD flags, const char16_t* units, int count, LPSTR out,
                        int capacity, LPCSTR default_char, BOOL* used_default) {
  if (units == nullptr || count == 0 || count < -1 || capacity < 0 ||
      (out == nullptr && capacity != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (code_page != CP_ACP && code_page != CP_UTF8 && code_page != CP_UTF7) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (flags != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // Every character has a form in these code pages: there is nothing to default.
  if (default_char != nullptr || used_default != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // -1: the text ends at its NUL, which is converted too.
  const std::size_t length = count == -1 ? std::char_traits<char16_t>::length(units) + 1
                                         : static_cast<std::size_t>(count);
  byte_sink result(capacity == 0 ? nullptr : out, capacity);
  if (code_page == CP_UTF7)
    encode_utf7(units, units + length, result);
  else
    encode_utf8(units, units + length, result);
  if (result.overflow()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (result.count() > INT_MAX) {  // the size would not fit the result
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return static_cast<int>(result.count());
}
