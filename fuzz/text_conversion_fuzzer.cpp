// The code-page conversions on any input: a size query gives exactly what a
// conversion then writes, one unit less is refused, and valid UTF-16
// survives the round trips through UTF-8 and UTF-7.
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
  // The bytes as 16-bit units, with and without their unpaired surrogates.
  std::u16string units(size / 2, u'\0');
  std::memcpy(units.data(), data, units.size() * 2);
  checked<encoding_utf8>(encoding_utf16le, units.data(), units.size());
  checked<encoding_utf7>(encoding_utf16be, units.data(), units.size());
  round_trips(made_valid(units.data(), units.size()));
  return 0;
}
