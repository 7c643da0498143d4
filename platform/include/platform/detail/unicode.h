// Unicode character classes and simple case mapping, from tables built into
// the layer (no installed locale is consulted).
#pragma once

#include <cstdint>

namespace platform {
namespace unicode {

enum class_bits : std::uint16_t {
  alpha = 1u << 0,  // letters, combining marks and letter numbers of any script
  digit = 1u << 1,  // decimal digits of any script
  punct = 1u << 2,  // punctuation and symbols (all ASCII punctuation among them)
  space = 1u << 3,  // separators and \t \n \v \f \r, U+0085
  blank = 1u << 4,  // space separators and \t
  cntrl = 1u << 5,  // C0 and C1 controls
  upper = 1u << 6,
  lower = 1u << 7,
  print = 1u << 8,  // everything assigned but controls, surrogates, line/paragraph separators
};

// The class bits of a code point; 0 for unassigned values and values beyond U+10FFFF.
unsigned classes(char32_t c);

inline bool is_alpha(char32_t c) { return (classes(c) & alpha) != 0; }
inline bool is_digit(char32_t c) { return (classes(c) & digit) != 0; }
inline bool is_alnum(char32_t c) { return (classes(c) & (alpha | digit)) != 0; }
inline bool is_punct(char32_t c) { return (classes(c) & punct) != 0; }
inline bool is_space(char32_t c) { return (classes(c) & space) != 0; }

char32_t to_upper(char32_t c);
char32_t to_lower(char32_t c);

}  // namespace unicode
}  // namespace platform
