/*
 * Builds, at static initialization, the two UTF-7 lookup tables indexed by byte: base64_values
 * gives each base64 digit its value and -1 to every other byte, and direct_characters marks the
 * bytes that may stand unencoded.
 */
#include "platform/detail/utf7.h"

namespace platform {
namespace utf7 {
namespace {

constexpr std::array<signed char, 256> values_of_digits() {
  std::array<signed char, 256> values{};
  for (signed char& v : values) v = -1;
  for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(base64_digits[i])] = static_cast<signed char>(i);
  return values;
}

// The letters and digits (the first 62 base64 digits), NUL, and this
// punctuation.
constexpr char direct_punctuation[] = " \t\r\n'(),-./:?";

constexpr std::array<bool, 256> direct_set() {
  std::array<bool, 256> direct{};
  // NUL is direct, so a terminator converted with the text passes through as itself.
  direct[0] = true;
  for (int i = 0; i < 62; ++i) direct[static_cast<unsigned char>(base64_digits[i])] = true;
  for (const char* p = direct_punctuation; *p != '\0'; ++p) direct[static_cast<unsigned char>(*p)] = true;
  return direct;
}

}  // namespace

const std::array<signed char, 256> base64_values = values_of_digits();
const std::array<bool, 256> direct_characters = direct_set();

}  // namespace utf7
}  // namespace platform
