// Boost regex traits for wchar_t classifying by Unicode (see platform/regex.h).
#pragma once

#include <cstdint>

#include <boost/regex.hpp>

namespace platform {

// The C++-locale traits bound to the layer's own locale, whose ctype facet
// knows every script; numbers in patterns ({n,m}, \x..) are read with ASCII
// digits whatever the global locale says.
class unicode_wregex_traits : public boost::cpp_regex_traits<wchar_t> {
 public:
  unicode_wregex_traits();
  boost::intmax_t toi(const wchar_t*& first, const wchar_t* last, int radix) const;
  int value(wchar_t c, int radix) const;
};

}  // namespace platform
