// One-sequence UTF-8 decoding and encoding shared by the text conversions,
// MultiByteToWideChar and the console codecvt facet. Inline: the conversions
// call them once a character.
#pragma once

#include <cstddef>

#include "platform/surrogates.h"

namespace platform {
namespace utf8 {

struct step {
  char32_t code_point;  // valid only when ok
  int length;           // bytes taken: the sequence, or its maximal ill-formed part (>= 1)
  bool ok;
  bool truncated;       // a valid prefix cut off by the end of the input
};

inline bool in_range(unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; }

// Decodes the sequence at p (p < end) strictly: no overlong forms, no
// surrogates, nothing beyond U+10FFFF.
inline step decode(const unsigned char* p, const unsigned char* end) {
  const unsigned char b0 = p[0];
  if (b0 < 0x80) return {b0, 1, true, false};
  int need;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  char32_t cp;
  if (in_range(b0, 0xC2, 0xDF)) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (in_range(b0, 0xE0, 0xEF)) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (in_range(b0, 0xF0, 0xF4)) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {0, 1, false, false};
  }
  for (int i = 1; i <= need; ++i) {
    if (p + i >= end) return {0, i, false, true};
    const unsigned char b = p[i];
    if (i == 1 ? !in_range(b, lo, hi) : !in_range(b, 0x80, 0xBF)) return {0, i, false, false};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, need + 1, true, false};
}

// Bytes that encode_escaped writes for c (1 to 4).
inline int encoded_length(char32_t c) {
  if (is_escaped_byte(c)) return 1;
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c < first_beyond_bmp || c > last_code_point) return 3;  // BMP, or U+FFFD for the rest
  return 4;
}

// Writes c as UTF-8; an escaped byte U+DC80..U+DCFF is written as that raw
// byte, any other surrogate or value beyond U+10FFFF as U+FFFD.
// out must have room for encoded_length(c) bytes. Returns the count.
inline int encode_escaped(char32_t c, char* out) {
  if (is_escaped_byte(c)) {
    out[0] = static_cast<char>(byte_of_escaped(c));
    return 1;
  }
  if (is_surrogate(c) || c > last_code_point) c = replacement_character;
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < first_beyond_bmp) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

}  // namespace utf8
}  // namespace platform
