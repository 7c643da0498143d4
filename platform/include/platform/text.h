// Wide text <-> bytes. wchar_t holds one code point. Bytes that are not valid
// UTF-8 map to U+DC00+byte (U+DC80..U+DCFF, platform/surrogates.h) and back,
// so no file name or argument is lost.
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
// The same for a narrow name (bytes, kept as they are) and a UTF-16 name;
// empty also for a UTF-16 name holding an unpaired surrogate.
std::string native_path(std::string_view windows_path);
std::string native_path(std::u16string_view windows_path);

// A UTF-16 file name as wide text; false when it holds an unpaired surrogate,
// which has no UTF-8 form and so names no file.
bool name_from_utf16(std::u16string_view units, std::wstring& name);

}  // namespace platform
