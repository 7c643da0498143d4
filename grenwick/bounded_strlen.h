// The length of a C string, never more than a limit: the one measure for every
// C text the libraries take in (0x7fff bytes at most).
#pragma once

// s must not be null; callers check their pointer first.
unsigned bounded_strlen(const char* s, unsigned max) noexcept;
