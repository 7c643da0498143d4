// The writer's real text against std::to_chars: eight bytes (zero-padded) as
// the bits of a double, both texts byte for byte (".0" behind digits alone).
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "sorvane/formats/json_numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorvane::_sorvane_intern;
  unsigned char bytes[sizeof(double)] = {};
  std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
  double value;
  std::memcpy(&value, bytes, sizeof value);
  if (!std::isfinite(value)) return 0;
  char want[64], got[max_number_text];
  char* want_end = std::to_chars(want, want + sizeof want, value).ptr;
  if (std::string_view(want, static_cast<std::size_t>(want_end - want)).find_first_of(".e") == std::string_view::npos) {
    std::memcpy(want_end, ".0", 2);
    want_end += 2;
  }
  const char* const got_end = write_real(got, value);
  const auto n = static_cast<std::size_t>(want_end - want);
  if (static_cast<std::size_t>(got_end - got) != n || std::memcmp(want, got, n) != 0) std::abort();
  return 0;
}
