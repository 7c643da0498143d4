// UTF-8 straight to UTF-7 and back, one pass each, with no UTF-16 between.
// They write exactly the bytes of the platform's code-page calls taken
// through UTF-16 (conversion.cpp's bytes_to_bytes uses them in their place).
// Capacity 0 asks for the size; 0 means nothing could be converted.
#pragma once

#include <cstddef>

#include "grenwick/conversion.h"

namespace grenwick {

// The source is converted a part of this many bytes at a time.
inline constexpr std::size_t utf7_part_bytes = 4096;

int utf8_to_utf7(const char* src, std::size_t n, char* dst, std::size_t cap, invalid_utf8 invalid);
int utf7_to_utf8(const char* src, std::size_t n, char* dst, std::size_t cap);

}  // namespace grenwick
