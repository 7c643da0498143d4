#include "platform/detail/utf7.h"

namespace platform {
namespace utf7 {

const char base64_digits[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64_value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool is_direct(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case ' ': case '\t': case '\r': case '\n': case '\0':
    case '\'': case '(': case ')': case ',': case '-': case '.': case '/': case ':': case '?':
      return true;
    default:
      return false;
  }
}

}  // namespace utf7
}  // namespace platform
