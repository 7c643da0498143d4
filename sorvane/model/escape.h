// Conversion between plain text and the escaped form that string values hold
// (as written between the quotes of JSON text). Both work on UTF-16 units,
// each unit on its own (a surrogate pair becomes two escapes); neither refuses
// any text: a malformed escape is copied or becomes '?'.
#pragma once

#include <string>

#include "grenwick/ustring.h"

namespace sorvane {
namespace _sorvane_intern {

struct escape_entry_t {
  char16_t letter;     // follows the backslash
  char16_t character;  // what it stands for
};

// Entries 0 to 7 are the escapes and the only ones searched; 8 ends them,
// 9 and 10 are the letter and fill digit of the four-digit form, 11 the
// replacement for an unknown escape letter.
extern const escape_entry_t escape_table[12];
constexpr int escape_not_found = 8;
constexpr int escape_entry_u = 9;
constexpr int escape_entry_fill = 10;
constexpr int escape_entry_unknown = 11;

// Entries 0 to 7 and 9, 10 give their own units; every other index gives
// entry 11, the question mark.
char16_t escape_letter(int index) noexcept;
char16_t escape_character(int index) noexcept;

// Index 0 to 7 of the first entry with this character (letter), else 8.
int find_escape_char(char16_t c) noexcept;
int find_escape_letter(char16_t c) noexcept;

// value in upper-case hex, padded on the left with fill to width units.
std::u16string format_hex4(char16_t value, char16_t fill, int width);

// The regular expression that finds the escapes to undo.
extern const wchar_t unescape_pattern[];

std::u16string escape_string(const std::u16string& in);
std::u16string unescape_string(const std::u16string& in);

// The same over UTF-8: to UTF-16, convert, back to UTF-8. A text that
// converts to nothing gives the empty string.
grenwick::u8string escape_utf8(const grenwick::u8string& plain);
grenwick::u8string unescape_utf8(const grenwick::u8string& escaped);

}  // namespace _sorvane_intern
}  // namespace sorvane
