/*
 * Parses the braced registry form of a GUID into its fields; out is written only after every
 * character has passed, so a failed parse leaves it as it was.
 */
#include <cstddef>

#include "platform/com.h"

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits at text[pos]; false on anything else.
bool read_hex(const char* text, std::size_t pos, int digits, std::uint64_t& out) {
  out = 0;
  for (int i = 0; i < digits; ++i) {
    int d = hex_digit(text[pos + i]);
    if (d < 0) return false;
    out = out << 4 | static_cast<std::uint64_t>(d);
  }
  return true;
}

}  // namespace

bool parse_guid(const char* text, GUID& out) {
  // {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}: exactly 38 characters.
  if (text == nullptr) return false;
  // Counting stops at 39, which is enough to tell a longer string from one of exactly 38 without
  // walking the rest of it.
  std::size_t len = 0;
  while (len < 39 && text[len] != '\0') ++len;
  if (len != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
      text[19] != '-' || text[24] != '-')
    return false;
  std::uint64_t d1, d2, d3, d4a, d4b;
  if (!read_hex(text, 1, 8, d1) || !read_hex(text, 10, 4, d2) || !read_hex(text, 15, 4, d3) ||
      !read_hex(text, 20, 4, d4a) || !read_hex(text, 25, 12, d4b))
    return false;
  GUID g;
  g.Data1 = static_cast<std::uint32_t>(d1);
  g.Data2 = static_cast<std::uint16_t>(d2);
  g.Data3 = static_cast<std::uint16_t>(d3);
  // Data4 holds the fourth group's two bytes, high first, then the six bytes of the twelve-digit
  // group: a last group of 0x0123456789AB gives Data4[2] = 0x01 through Data4[7] = 0xAB.
  g.Data4[0] = static_cast<std::uint8_t>(d4a >> 8);
  g.Data4[1] = static_cast<std::uint8_t>(d4a);
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<std::uint8_t>(d4b >> (8 * (5 - i)));
  out = g;
  return true;
}
