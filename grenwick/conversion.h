// Conversions between the encodings of grenwick/encoding.h over raw buffers.
// Counts are in units of their own buffer (bytes, or 16-bit units in the
// machine's order; id 5 holds them byte-swapped). A null destination with
// capacity 0 asks for the size; 0 means nothing could be converted. Only
// lack of memory throws.
#pragma once

#include <climits>
#include <cstddef>
#include <string>
#include <type_traits>

#include "grenwick/encoding.h"
#include "grenwick/ustring.h"

namespace grenwick {

// What a conversion from UTF-8 (ids 0 and 2) does with bytes that are not
// well formed: each maximal ill-formed part becomes U+FFFD, or the whole
// conversion gives 0.
enum class invalid_utf8 { replace, refuse };

// The platform's code-page calls for ids 0, 1 and 2; other ids give 0.
int multibyte_to_wide(encoding_t from, const char* src, int n, char16_t* dst, int cap,
                      invalid_utf8 invalid = invalid_utf8::replace);
int wide_to_multibyte(encoding_t to, const char16_t* src, int n, char* dst, int cap);

int bytes_to_utf16(encoding_t from, const char* src, int n, encoding_t to, char16_t* dst, unsigned cap,
                   invalid_utf8 invalid = invalid_utf8::replace);
int utf16_to_bytes(encoding_t from, const char16_t* src, unsigned n, encoding_t to, char* dst, int cap);
int utf16_to_utf16(encoding_t from, const char16_t* src, int n, encoding_t to, char16_t* dst, unsigned cap);
int bytes_to_bytes(encoding_t from, const char* src, unsigned n, encoding_t to, char* dst, unsigned cap,
                   invalid_utf8 invalid = invalid_utf8::replace);

// The function the unit sizes of both sides call for: bytes_to_bytes,
// bytes_to_utf16, utf16_to_bytes or utf16_to_utf16.
template <encoding_t To, typename Unit>
int convert_into(encoding_t from, const Unit* src, int n, typename basic_ustring<To>::unit_type* dst, int cap,
                 invalid_utf8 invalid = invalid_utf8::replace) {
  using target_unit = typename basic_ustring<To>::unit_type;
  static_assert(std::is_same_v<Unit, char> || std::is_same_v<Unit, char16_t>, "bytes or 16-bit units");
  if constexpr (std::is_same_v<Unit, char> && std::is_same_v<target_unit, char>)
    return bytes_to_bytes(from, src, static_cast<unsigned>(n), To, dst, static_cast<unsigned>(cap), invalid);
  else if constexpr (std::is_same_v<Unit, char>)
    return bytes_to_utf16(from, src, n, To, dst, static_cast<unsigned>(cap), invalid);
  else if constexpr (std::is_same_v<target_unit, char>)
    return utf16_to_bytes(from, src, static_cast<unsigned>(n), To, dst, cap);
  else
    return utf16_to_utf16(from, src, n, To, dst, static_cast<unsigned>(cap));
}

// Room enough for what convert_into writes of the n units at src (n > 0):
// their count where no unit gives more than one, a bound from each unit's
// UTF-8 length for UTF-16 to UTF-8, 5 bytes a unit or a byte of UTF-8 for
// UTF-7, 3 bytes a byte of UTF-7 for UTF-8 (the exact size where that would
// not fit an int). 0 for the byte encodings convert_units takes to one
// another through UTF-16 and for pairs without a conversion.
int converted_size_bound(encoding_t from, const char* src, int n, encoding_t to);
int converted_size_bound(encoding_t from, const char16_t* src, int n, encoding_t to);

// Whether bytes of from become bytes of to only through UTF-16 units.
bool converts_through_utf16(encoding_t from, encoding_t to) noexcept;

// The one rule for whole strings: size the target once (by
// converted_size_bound), convert in one pass, cut the target to what was
// written. Byte encodings other than UTF-8 and UTF-7 are converted to one
// another, and big-endian units to bytes, through a little-endian UTF-16
// string. An empty source, or one
// without a conversion, gives an empty target; so does one too long for the
// 32-bit counts, or one that invalid refuses.
template <encoding_t To, typename Unit>
basic_ustring<To> convert_units(encoding_t from, const Unit* src, std::size_t n,
                                invalid_utf8 invalid = invalid_utf8::replace) {
  using target_unit = typename basic_ustring<To>::unit_type;
  basic_ustring<To> target;
  if (n == 0 || n > static_cast<std::size_t>(INT_MAX)) return target;
  if constexpr (std::is_same_v<target_unit, char>) {
    const bool swapped_source = std::is_same_v<Unit, char16_t> && from == encoding_utf16be;
    if (swapped_source || converts_through_utf16(from, To)) {
      const basic_ustring<encoding_utf16le> units = convert_units<encoding_utf16le>(from, src, n, invalid);
      return convert_units<To>(encoding_utf16le, units.data(), units.size());
    }
  }
  const int count = static_cast<int>(n);
  const int bound = converted_size_bound(from, src, count, To);
  if (bound <= 0) return target;
  target.resize(static_cast<std::size_t>(bound));
  const int written = convert_into<To>(from, src, count, target.data(), bound, invalid);
  target.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return target;
}

template <encoding_t To, encoding_t From>
basic_ustring<To> convert_string(const basic_ustring<From>& source) {
  return convert_units<To>(From, source.data(), source.size());
}

}  // namespace grenwick

// UTF-8 bytes as UTF-16 units in the machine's order (never swapped).
std::u16string utf8_to_wstring(const std::string& s);
