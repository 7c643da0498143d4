// Bytes in a numbered text encoding to wide text.
#pragma once

#include <cstdint>
#include <string>

namespace tavrenso {

using encoding_t = std::uint32_t;

constexpr encoding_t encoding_ansi = 0;
constexpr encoding_t encoding_utf8 = 1;
constexpr encoding_t encoding_utf7 = 2;
constexpr encoding_t encoding_utf16le = 3;
constexpr encoding_t encoding_utf16be = 4;

// Code page of an encoding number; 65026/65027 stand for the UTF-16 forms and
// 65025 for an invalid number (none of them is a real code page).
std::uint32_t code_page_of(encoding_t encoding);

// Decodes count bytes; with no output (null, capacity 0) it measures. Returns
// the number of characters written or needed, 0 on any failure.
int multi_byte_to_wide(encoding_t source, const char* bytes, std::int32_t count, wchar_t* out,
                       std::int32_t capacity);

// Converts bytes into out for target 3 (UTF-16 little-endian: one code point
// per wchar_t) or 4 (UTF-16 big-endian: one byte-swapped UTF-16 unit per
// wchar_t). Returns the length of the result; 0 when nothing was converted
// (out is then untouched, except that an empty input clears it).
std::uint32_t convert_encoding(encoding_t source, const std::string& bytes, encoding_t target,
                               std::wstring& out);

}  // namespace tavrenso
