// The length of a C string, never more than a limit: the one measure for every
// C text the libraries take in (max_c_text bytes at most).
#pragma once

// The longest text taken from a C string; longer ones are cut without notice.
constexpr unsigned max_c_text = 0x7fff;

// s must not be null; callers check their pointer first.
unsigned bounded_strlen(const char* s, unsigned max) noexcept;
