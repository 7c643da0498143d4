// The shortest real text against std::to_chars: eight bytes (zero-padded) as
// the bits of a double, both texts byte for byte, and whether it is digits
// only.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "sorvane/formats/real_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorvane::_sorvane_intern;
  unsigned char bytes[sizeof(double)] = {};
  std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
  double value;
  std::memcpy(&value, bytes, sizeof value);
  if (!std::isfinite(value)) return 0;
  char want[64], got[real_text_room];
  const char* const want_end = std::to_chars(want, want + sizeof want, value).ptr;
  bool digits_only;
  const char* const got_end = write_shortest_real(got, value, digits_only);
  const auto n = static_cast<std::size_t>(want_end - want);
  if (static_cast<std::size_t>(got_end - got) != n || std::memcmp(want, got, n) != 0) std::abort();
  if (digits_only != (std::string_view(want, n).find_first_of(".e") == std::string_view::npos)) std::abort();
  return 0;
}
