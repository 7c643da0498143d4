// Conversion between plain text and the escaped form that string values hold
// (as written between the quotes of JSON text). Both work on UTF-16 units,
// each unit on its own (a surrogate pair becomes two escapes); neither refuses
// any text: a malformed escape is copied or becomes '?'.
#pragma once

#include <string>

#include "grenwick/ustring.h"

namespace sorvane {
namespace _sorvane_intern {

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
