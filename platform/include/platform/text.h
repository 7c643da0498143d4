// Wide text <-> bytes. wchar_t holds one code point. Bytes that are not valid
// UTF-8 map to U+DC80+byte and back, so no file name or argument is lost.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::wstring from_utf8(std::string_view bytes);
std::string to_utf8(std::wstring_view text);

// Decode UTF-16 units into code points (a surrogate pair gives one wchar_t;
// a lone surrogate is kept as it is) and back.
std::wstring from_utf16(std::u16string_view units);
std::u16string to_utf16(std::wstring_view text);

// A Windows-form path (backslashes, wide) as the POSIX path to hand to the
// system (slashes, UTF-8 bytes); empty for a name with no local counterpart
// (network share, device namespace). See docs/platform.md.
std::string native_path(std::wstring_view windows_path);

}  // namespace platform
