// Unescaping any text: never fails, never grows the text, and undoes escaping.
// The input is read as 16-bit units (little-endian byte pairs) and, whole, as
// UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sorvane/model/escape.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();  // reported by libFuzzer as a crash, with the input
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorvane::_sorvane_intern;
  if (size > (1u << 16)) return 0;
  std::u16string units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));

  // Every escape is at least two units and gives one.
  require(unescape_string(units).size() <= units.size());
  require(unescape_string(escape_string(units)) == units);

  const grenwick::u8string bytes(reinterpret_cast<const char*>(data), size);
  const grenwick::u8string plain = unescape_utf8(bytes);
  require(unescape_utf8(escape_utf8(plain)) == plain);
  return 0;
}
