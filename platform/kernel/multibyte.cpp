// MultiByteToWideChar for the code pages this system has: CP_ACP (UTF-8
// here), CP_UTF8 and CP_UTF7. The wchar_t form counts code points, the
// char16_t form UTF-16 units (a character beyond the BMP takes two).
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/detail/utf7.h"
#include "platform/detail/utf8.h"
#include "platform/kernel.h"
#include "platform/surrogates.h"
#include "kernel/unit_sink.h"

namespace {

// Receives decoded characters as units: one wchar_t, or one or two char16_t.
template <typename Unit>
class sink {
 public:
  sink(Unit* out, int capacity) : units_(out, capacity) {}
  void put(char32_t c) {
    if constexpr (sizeof(Unit) == 2)
      platform::put_utf16_units(c, [this](char16_t u) { units_.put(u); });
    else
      units_.put(static_cast<Unit>(c));
  }
  // n characters below 0x80, one unit each.
  void put_ascii(const unsigned char* run, std::size_t n) { units_.put_run(run, n); }
  bool overflow() const { return units_.overflow(); }
  int count() const { return static_cast<int>(units_.count()); }  // at most one unit per byte

 private:
  platform::unit_sink<Unit> units_;
};

// Invalid sequences become U+FFFD, one for each maximal ill-formed part, as
// the Windows conversion does without flags; strict mode fails instead.
template <typename Sink>
bool decode_utf8(const unsigned char* p, const unsigned char* end, bool strict, Sink& out) {
  while (p < end && !out.overflow()) {
    const unsigned char* const run = p;
    p = platform::ascii_run_end(p, end);
    if (p != run) {
      out.put_ascii(run, static_cast<std::size_t>(p - run));
      continue;
    }
    const platform::utf8::step s = platform::utf8::decode(p, end);
    if (!s.ok && strict) return false;
    out.put(s.ok ? s.code_point : platform::replacement_character);
    p += s.length;
  }
  return true;
}

// RFC 2152. Inside "+...-" the base64 bits form UTF-16 units; surrogate pairs
// join into one code point, a lone surrogate is kept as it is. A shifted run
// ends at any byte outside base64; a '-' ending it is absorbed. Leftover bits
// at the end of a run are dropped. Bytes above 0x7F are no UTF-7: U+FFFD.
template <typename Sink>
void decode_utf7(const unsigned char* p, const unsigned char* end, Sink& out) {
  bool shifted = false;
  bool shift_empty = false;  // nothing decoded since the '+'
  std::uint32_t bits = 0;
  int nbits = 0;
  char32_t high = 0;  // pending high surrogate
  auto flush_high = [&] {
    if (high != 0) out.put(high);
    high = 0;
  };
  auto put_unit = [&](char32_t u) {
    if (platform::is_high_surrogate(u)) {
      flush_high();
      high = u;
    } else if (platform::is_low_surrogate(u) && high != 0) {
      out.put(platform::from_surrogate_pair(high, u));
      high = 0;
    } else {
      flush_high();
      out.put(u);
    }
  };
  for (; p < end && !out.overflow(); ++p) {
    if (!shifted) {
      // Direct characters up to the next '+' or byte above 0x7F, as a run.
      const unsigned char* const run_end = platform::utf7::unshifted_run_end(p, end);
      if (run_end != p) {
        out.put_ascii(p, static_cast<std::size_t>(run_end - p));
        p = run_end - 1;
        continue;
      }
    }
    const unsigned char c = *p;
    if (shifted) {
      const int v = platform::utf7::base64_value(c);
      if (v >= 0) {
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        nbits += 6;
        shift_empty = false;
        if (nbits >= 16) {
          nbits -= 16;
          put_unit((bits >> nbits) & 0xFFFF);
        }
        continue;
      }
      shifted = false;
      bits = 0;
      nbits = 0;
      flush_high();
      if (c == '-') {
        if (shift_empty) out.put(U'+');  // "+-" is a plus sign
        continue;
      }
    }
    if (c == '+') {
      shifted = true;
      shift_empty = true;
    } else {
      out.put(c < 0x80 ? c : platform::replacement_character);
    }
  }
  flush_high();
}

template <typename Unit>
int multibyte_to(UINT code_page, DWORD flags, LPCSTR bytes, int count, Unit* out, int capacity) {
  if (bytes == nullptr || count == 0 || count < -1 || capacity < 0 ||
      (out == nullptr && capacity != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool strict = false;
  switch (code_page) {
    case CP_ACP:
    case CP_UTF8:
      if (flags & ~(MB_ERR_INVALID_CHARS | (code_page == CP_ACP ? MB_PRECOMPOSED : 0))) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
      }
      strict = (flags & MB_ERR_INVALID_CHARS) != 0;
      break;
    case CP_UTF7:
      if (flags != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
      }
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
  // -1: the text ends at its NUL, which is converted too.
  const std::size_t length = count == -1 ? std::char_traits<char>::length(bytes) + 1
                                         : static_cast<std::size_t>(count);
  if (length > static_cast<std::size_t>(INT_MAX)) {  // no more units than bytes: fits an int
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto p = reinterpret_cast<const unsigned char*>(bytes);
  sink<Unit> result(capacity == 0 ? nullptr : out, capacity);
  if (code_page == CP_UTF7) {
    decode_utf7(p, p + length, result);
  } else if (!decode_utf8(p, p + length, strict, result)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (result.overflow()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return result.count();
}

}  // namespace

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR bytes, int count, LPWSTR out,
                        int capacity) {
  return multibyte_to(code_page, flags, bytes, count, out, capacity);
}

namespace platform {
namespace detail {
int multibyte_to_utf16(UINT code_page, DWORD flags, LPCSTR bytes, int count, char16_t* out,
                       int capacity) {
  return multibyte_to(code_page, flags, bytes, count, out, capacity);
}
}  // namespace detail
}  // namespace platform
