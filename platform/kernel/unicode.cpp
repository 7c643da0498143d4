// Character classes and case mapping over the generated Unicode tables.
#include "platform/detail/unicode.h"

#include <algorithm>
#include <iterator>

#include "platform/surrogates.h"

namespace platform {
namespace unicode {
namespace {

// One entry of a table sorted by first; mask holds the class bits of every code point from first
// up to the next run's first.
struct class_run {
  char32_t first;
  std::uint16_t mask;
};

struct case_pair {
  char32_t from;
  char32_t to;
};

#include "unicode_tables.inc"

// Binary search over pairs sorted by from; a code point with no entry maps to itself.
char32_t map_case(const case_pair* begin, const case_pair* end, char32_t c) {
  const case_pair* it =
      std::lower_bound(begin, end, c, [](const case_pair& p, char32_t v) { return p.from < v; });
  return (it != end && it->from == c) ? it->to : c;
}

}  // namespace

unsigned classes(char32_t c) {
  if (c > last_code_point) return 0;
  const class_run* end = std::end(kClassRuns);
  // upper_bound finds the first run that starts after c, so the run just before it holds c: with
  // runs at 0 and 0x41, c = 0x40 takes the mask of the run at 0.
  const class_run* it = std::upper_bound(std::begin(kClassRuns), end, c,
                                         [](char32_t v, const class_run& r) { return v < r.first; });
  return (it - 1)->mask;  // the first run starts at 0
}

char32_t to_upper(char32_t c) {
  // ASCII skips the table: 'a' (0x61) minus 32 is 'A' (0x41).
  if (c < 0x80) return (c >= U'a' && c <= U'z') ? c - 32 : c;
  return map_case(std::begin(kToUpper), std::end(kToUpper), c);
}

char32_t to_lower(char32_t c) {
  if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c + 32 : c;
  return map_case(std::begin(kToLower), std::end(kToLower), c);
}

}  // namespace unicode
}  // namespace platform
