// The code-page conversions on any input: a size query gives exactly what a
// conversion then writes, one unit less is refused, valid UTF-16 survives
// the round trips through UTF-8 and UTF-7, and UTF-8 and UTF-7 convert into
// one another directly to what the platform's calls give through UTF-16.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "grenwick/conversion.h"

namespace {

using namespace grenwick;

void require(bool ok) {
  if (!ok) std::abort();  // reported by libFuzzer as a crash, with the input
}

// Converts as the whole-string rule does, checking that the conversion
// writes exactly what the size query gave and that a platform conversion
// into one unit less is refused whole.
template <encoding_t To, typename Unit>
basic_ustring<To> checked(encoding_t from, const Unit* src, std::size_t n) {
  const int count = static_cast<int>(n);
  const basic_ustring<To> result = convert_units<To>(from, src, n);
  const int size = n == 0 ? 0 : convert_into<To>(from, src, count, nullptr, 0);
  require(static_cast<std::size_t>(size) == result.size());
  if (size == 0) return result;
  basic_ustring<To> target(result.size(), 0);
  require(convert_into<To>(from, src, count, target.data(), size) == size);
  require(target == result);
  // Copies (between UTF-16 forms, or within one byte encoding) answer the
  // size instead and write nothing. (Capacity 0 is a size query.)
  const bool copy = sizeof(Unit) == sizeof(target[0]) && (sizeof(Unit) == 2 || from == To);
  if (size > 1) require(convert_into<To>(from, src, count, target.data(), size - 1) == (copy ? size : 0));
  return result;
}

// Every surrogate without its partner becomes U+FFFD: valid UTF-16.
std::u16string made_valid(const char16_t* units, std::size_t n) {
  std::u16string valid(units, n);
  for (std::size_t i = 0; i < n; ++i) {
    const bool high = valid[i] >= 0xD800 && valid[i] <= 0xDBFF;
    const bool low = valid[i] >= 0xDC00 && valid[i] <= 0xDFFF;
    if (high && i + 1 < n && valid[i + 1] >= 0xDC00 && valid[i + 1] <= 0xDFFF)
      ++i;
    else if (high || low)
      valid[i] = 0xFFFD;
  }
  return valid;
}

// The bytes of from as to, through the platform's calls and UTF-16 units.
std::string through_utf16(encoding_t from, const char* src, std::size_t n, encoding_t to, invalid_utf8 invalid) {
  const int count = static_cast<int>(n);
  std::u16string units(n, u'\0');
  const int m = multibyte_to_wide(from, src, count, units.data(), count, invalid);
  if (m == 0) return {};
  std::string bytes(static_cast<std::size_t>(wide_to_multibyte(to, units.data(), m, nullptr, 0)), '\0');
  require(wide_to_multibyte(to, units.data(), m, bytes.data(), static_cast<int>(bytes.size())) ==
          static_cast<int>(bytes.size()));
  return bytes;
}

void same_as_through_utf16(encoding_t from, const char* src, std::size_t n, encoding_t to, invalid_utf8 invalid) {
  if (n == 0) return;
  const auto count = static_cast<unsigned>(n);
  const int size = bytes_to_bytes(from, src, count, to, nullptr, 0, invalid);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (size > 0) require(bytes_to_bytes(from, src, count, to, bytes.data(), static_cast<unsigned>(size), invalid) == size);
  require(bytes == through_utf16(from, src, n, to, invalid));
}

void round_trips(const std::u16string& valid) {
  if (valid.empty()) return;
  const u16string units(valid);
  const u8string utf8 = checked<encoding_utf8>(encoding_utf16, units.data(), units.size());
  require(checked<encoding_utf16>(encoding_utf8, utf8.data(), utf8.size()) == units);
  const u7string utf7 = checked<encoding_utf7>(encoding_utf16, units.data(), units.size());
  require(checked<encoding_utf16>(encoding_utf7, utf7.data(), utf7.size()) == units);
  require(checked<encoding_utf8>(encoding_utf7, utf7.data(), utf7.size()) == utf8);
  const basic_ustring<encoding_utf16be> swapped = checked<encoding_utf16be>(encoding_utf8, utf8.data(), utf8.size());
  require(checked<encoding_utf8>(encoding_utf16be, swapped.data(), swapped.size()) == utf8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 16)) return 0;
  const auto* bytes = reinterpret_cast<const char*>(data);
  // The bytes as UTF-8: decoding never fails and gives valid UTF-16. As
  // UTF-7 (where a lone shift may decode to nothing, and base64 may spell
  // any unit) they decode too.
  const u16string decoded = checked<encoding_utf16>(encoding_utf8, bytes, size);
  require(size == 0 || !decoded.empty());
  require(made_valid(decoded.data(), decoded.size()) == decoded);
  round_trips(decoded);
  checked<encoding_utf7>(encoding_utf8, bytes, size);
  const u16string from_utf7 = checked<encoding_utf16>(encoding_utf7, bytes, size);
  round_trips(made_valid(from_utf7.data(), from_utf7.size()));
  checked<encoding_utf8>(encoding_utf7, bytes, size);
  for (invalid_utf8 invalid : {invalid_utf8::replace, invalid_utf8::refuse}) {
    same_as_through_utf16(encoding_utf8, bytes, size, encoding_utf7, invalid);
    same_as_through_utf16(encoding_utf7, bytes, size, encoding_utf8, invalid);
  }
  // The bytes as 16-bit units, with and without their unpaired surrogates.
  std::u16string units(size / 2, u'\0');
  std::memcpy(units.data(), data, units.size() * 2);
  checked<encoding_utf8>(encoding_utf16le, units.data(), units.size());
  checked<encoding_utf7>(encoding_utf16be, units.data(), units.size());
  round_trips(made_valid(units.data(), units.size()));
  return 0;
}
