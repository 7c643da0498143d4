/*
 * Maps encoding ids to platform code pages, with private markers for the UTF-16 forms, and routes
 * each conversion by the unit sizes and pages of both sides. multibyte_to_wide and
 * wide_to_multibyte wrap the platform calls; UTF-16 forms are copied or byte-swapped here; UTF-8
 * and UTF-7 go straight through utf7.h; other byte pairs pass through a temporary UTF-16 buffer.
 * converted_size_bound gives the room convert_units allocates before its single conversion pass,
 * so each bound must cover the most the matching conversion can write.
 */
#include "grenwick/conversion.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "grenwick/utf7.h"
#include "platform/kernel.h"

namespace grenwick {
namespace {

// Code pages from 0xFF00 up are markers of ours and never reach the platform.
constexpr std::uint32_t code_page_unknown = 0xFF00;
// Both markers sit above code_page_unknown, so the `cp >= code_page_unknown` tests reject them
// before any platform call.
constexpr std::uint32_t code_page_utf16le = 0xFF01;
constexpr std::uint32_t code_page_utf16be = 0xFF02;

// encoding_utf16 and encoding_utf16le share one page, so page comparisons treat them as one
// encoding and copy rather than swap; ids 6 and above all give code_page_unknown.
std::uint32_t code_page_of(encoding_t id) {
  switch (id) {
    case encoding_ansi: return CP_ACP;
    case encoding_utf7: return CP_UTF7;
    case encoding_utf8: return CP_UTF8;
    case encoding_utf16le:
    case encoding_utf16: return code_page_utf16le;
    case encoding_utf16be: return code_page_utf16be;
    default: return code_page_unknown;
  }
}

// UTF-8 and UTF-7 convert into one another without UTF-16 between (utf7.h).
bool direct_pair(encoding_t from, encoding_t to) {
  const std::uint32_t from_page = code_page_of(from), to_page = code_page_of(to);
  return (from_page == CP_UTF8 && to_page == CP_UTF7) || (from_page == CP_UTF7 && to_page == CP_UTF8);
}

// Exchanges the two bytes of a unit: 0x12AB becomes 0xAB12.
char16_t swapped(char16_t u) { return static_cast<char16_t>((u >> 8) | (u << 8)); }

// UTF-8 of n units: 1, 2 or 3 bytes a unit; a surrogate pair takes 4 of its
// 6. Counted in blocks of a fixed length, which the compiler turns into
// vector code.
template <bool Swapped>
std::size_t utf8_size_bound(const char16_t* src, int n) {
  // Counts the bytes beyond the first: 0x41 gives 0, 0x3A9 gives 1, 0x4E2D gives 2. A surrogate
  // gives 2, so a pair is counted as 6 where its UTF-8 is 4.
  auto extra = [](char16_t u) {
    const char16_t v = Swapped ? swapped(u) : u;
    return static_cast<unsigned>(v >= 0x80) + (v >= 0x800);
  };
  constexpr int block = 16;
  std::size_t bytes = static_cast<std::size_t>(n);
  int i = 0;
  for (; n - i >= block; i += block) {
    // A block adds at most 32, so the unsigned sum cannot overflow.
    unsigned sum = 0;
    for (int k = 0; k < block; ++k) sum += extra(src[i + k]);
    bytes += sum;
  }
  for (; i < n; ++i) bytes += extra(src[i]);
  return bytes;
}

}  // namespace

int multibyte_to_wide(encoding_t from, const char* src, int n, char16_t* dst, int cap, invalid_utf8 invalid) {
  const std::uint32_t cp = code_page_of(from);
  if (cp >= code_page_unknown) return 0;
  // The refusal flag is dropped for UTF-7.
  const bool refuse = invalid == invalid_utf8::refuse && cp != CP_UTF7;
  const int r = MultiByteToWideChar(cp, refuse ? MB_ERR_INVALID_CHARS : 0, src, n, dst, cap);
  return r < 0 ? 0 : r;
}

int wide_to_multibyte(encoding_t to, const char16_t* src, int n, char* dst, int cap) {
  const std::uint32_t cp = code_page_of(to);
  if (cp >= code_page_unknown) return 0;
  const int r = WideCharToMultiByte(cp, 0, src, n, dst, cap, nullptr, nullptr);
  return r < 0 ? 0 : r;
}

int bytes_to_utf16(encoding_t from, const char* src, int n, encoding_t to, char16_t* dst, unsigned cap,
                   invalid_utf8 invalid) {
  if (src == nullptr || n == 0) return 0;
  const int r = multibyte_to_wide(from, src, n, dst, static_cast<int>(cap), invalid);
  // Only units actually written are swapped, and only when the target is big-endian; size queries
  // return the count untouched.
  if (dst == nullptr || static_cast<unsigned>(r) > cap) return r;
  if (code_page_of(to) == code_page_utf16be) std::transform(dst, dst + r, dst, swapped);
  return r;
}

int utf16_to_utf16(encoding_t from, const char16_t* src, int n, encoding_t to, char16_t* dst, unsigned cap) {
  if (src == nullptr || n == 0) return 0;
  // A size query, or a capacity below n, returns n and writes nothing, so the caller cannot tell
  // the two apart by the result.
  if (dst == nullptr || cap == 0) return n;
  if (static_cast<unsigned>(n) > cap) return n;
  if (code_page_of(from) == code_page_of(to))
    std::copy(src, src + n, dst);
  else
    std::transform(src, src + n, dst, swapped);
  return n;
}

int utf16_to_bytes(encoding_t from, const char16_t* src, unsigned n, encoding_t to, char* dst, int cap) {
  if (src == nullptr || n == 0) return 0;
  const int count = static_cast<int>(n);
  switch (code_page_of(from)) {
    case code_page_utf16le:
      return wide_to_multibyte(to, src, count, dst, cap);
    // The big-endian units are swapped into a little-endian buffer of n units, which always has
    // room, before the platform call.
    case code_page_utf16be: {
      std::vector<char16_t> units(n);
      const int swapped_count = utf16_to_utf16(from, src, count, encoding_utf16le, units.data(), n);
      return wide_to_multibyte(to, units.data(), swapped_count, dst, cap);
    }
    default:
      return 0;
  }
}

int bytes_to_bytes(encoding_t from, const char* src, unsigned n, encoding_t to, char* dst, unsigned cap,
                   invalid_utf8 invalid) {
  if (src == nullptr || n == 0) return 0;
  // Same page is a copy; n is returned whether or not it fit, so a too-small buffer reports the
  // needed size.
  if (code_page_of(from) == code_page_of(to)) {
    if (dst != nullptr && n <= cap) std::copy(src, src + n, dst);
    return static_cast<int>(n);
  }
  if (direct_pair(from, to)) {
    return code_page_of(to) == CP_UTF7 ? utf8_to_utf7(src, n, dst, cap, invalid) : utf7_to_utf8(src, n, dst, cap);
  }
  // Through UTF-16, in one pass into room for a unit a byte.
  const int count = static_cast<int>(n);
  // A byte gives at most one UTF-16 unit, so n units always hold the intermediate text.
  std::vector<char16_t> units(n);
  const int m = multibyte_to_wide(from, src, count, units.data(), count, invalid);
  // A refused or failed first step gives 0 for the whole conversion.
  if (m == 0) return 0;
  return wide_to_multibyte(to, units.data(), m, dst, static_cast<int>(cap));
}

// For example, ANSI to UTF-8 is true; UTF-8 to UTF-7 and UTF-8 to UTF-8 are false.
bool converts_through_utf16(encoding_t from, encoding_t to) noexcept {
  const std::uint32_t from_page = code_page_of(from), to_page = code_page_of(to);
  return from_page != to_page && from_page < code_page_unknown && to_page < code_page_unknown &&
         !direct_pair(from, to);
}

int converted_size_bound(encoding_t from, const char* src, int n, encoding_t to) {
  if (src == nullptr || n <= 0) return 0;
  const std::uint32_t from_page = code_page_of(from), to_page = code_page_of(to);
  if (from_page >= code_page_unknown) return 0;
  if (direct_pair(from, to)) {
    // A byte alone in its base64 run gives 5 bytes of UTF-7 ('+', 3 digits,
    // '-'); a byte of UTF-7 at most 3 of UTF-8 (a U+FFFD).
    const int most = to_page == CP_UTF7 ? 5 : 3;
    // 10 bytes of UTF-8 bound 50 bytes of UTF-7; above INT_MAX / 5 the exact size is asked
    // instead.
    return n <= INT_MAX / most ? n * most : bytes_to_bytes(from, src, static_cast<unsigned>(n), to, nullptr, 0);
  }
  // A byte gives at most one UTF-16 unit; one code page is a copy.
  const bool to_units = to_page == code_page_utf16le || to_page == code_page_utf16be;
  // Other byte-to-byte pairs give 0; convert_units routes them through UTF-16 before asking.
  return to_units || from_page == to_page ? n : 0;
}

int converted_size_bound(encoding_t from, const char16_t* src, int n, encoding_t to) {
  if (src == nullptr || n <= 0) return 0;
  const std::uint32_t from_page = code_page_of(from), to_page = code_page_of(to);
  if (from_page == code_page_unknown || to_page == code_page_unknown) return 0;
  if (to_page == code_page_utf16le || to_page == code_page_utf16be) return n;
  if (from_page != code_page_utf16le && from_page != code_page_utf16be) return 0;
  if (to_page == CP_UTF7) {
    // A unit alone in its base64 run is the most: '+', 3 digits and '-'.
    constexpr int most = 5;
    // Beyond INT_MAX / 5 units the conversion is run as a size query for the exact count.
    return n <= INT_MAX / most ? n * most : utf16_to_bytes(from, src, static_cast<unsigned>(n), to, nullptr, 0);
  }
  const std::size_t bytes =
      from_page == code_page_utf16le ? utf8_size_bound<false>(src, n) : utf8_size_bound<true>(src, n);
  // Up to 3 bytes a unit can pass INT_MAX; such a source gives 0, which convert_units treats as
  // nothing converted.
  return bytes > static_cast<std::size_t>(INT_MAX) ? 0 : static_cast<int>(bytes);
}

}  // namespace grenwick

// Converts through convert_units, then moves the result out through its std::u16string reference.
std::u16string utf8_to_wstring(const std::string& s) {
  auto units = grenwick::convert_units<grenwick::encoding_utf16>(grenwick::encoding_utf8, s.data(), s.size());
  return std::move(static_cast<std::u16string&>(units));
}
