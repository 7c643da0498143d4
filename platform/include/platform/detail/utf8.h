// One-sequence UTF-8 decoding and encoding shared by the text conversions,
// MultiByteToWideChar and the console codecvt facet.
#pragma once

#include <cstddef>

namespace platform {
namespace utf8 {

struct step {
  char32_t code_point;  // valid only when ok
  int length;           // bytes taken: the sequence, or its maximal ill-formed part (>= 1)
  bool ok;
  bool truncated;       // a valid prefix cut off by the end of the input
};

// Decodes the sequence at p (p < end) strictly: no overlong forms, no
// surrogates, nothing beyond U+10FFFF.
step decode(const unsigned char* p, const unsigned char* end);

// Bytes that encode_escaped writes for c (1 to 4).
int encoded_length(char32_t c);

// Writes c as UTF-8; an escaped byte U+DC80..U+DCFF is written as that raw
// byte, any other surrogate or value beyond U+10FFFF as U+FFFD.
// out must have room for encoded_length(c) bytes. Returns the count.
int encode_escaped(char32_t c, char* out);

}  // namespace utf8
}  // namespace platform
