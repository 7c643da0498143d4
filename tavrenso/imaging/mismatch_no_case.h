// Walks two ranges of wide characters while they agree ignoring case.
#pragma once

#include <locale>
#include <utility>

namespace tavrenso {
namespace _win {

// Compares the lower-case forms (by the given facet) of both ranges until the
// first difference or the end of the first range; the second range must be at
// least as long. Returns the positions reached in both.
template <class InputIt1, class InputIt2>
std::pair<InputIt1, InputIt2> mismatch_no_case(InputIt1 first1, InputIt1 last1, InputIt2 first2,
                                               const std::ctype<wchar_t>& facet) {
  while (first1 != last1 && facet.tolower(*first1) == facet.tolower(*first2)) {
    ++first1;
    ++first2;
  }
  return std::pair<InputIt1, InputIt2>(first1, first2);
}

}  // namespace _win

using _win::mismatch_no_case;

}  // namespace tavrenso
