// UTF-8 / UTF-16 / code point conversions and Windows-to-POSIX path mapping.
#include "platform/text.h"

#include "platform/detail/unicode.h"
#include "platform/detail/utf8.h"
#include "platform/detail/win32.h"
#include "platform/kernel.h"
#include "platform/surrogates.h"

namespace platform {

std::wstring from_utf8(std::string_view bytes) {
  std::wstring text;
  text.reserve(bytes.size());
  auto p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto end = p + bytes.size();
  while (p < end) {
    const utf8::step s = utf8::decode(p, end);
    if (s.ok) {
      text.push_back(static_cast<wchar_t>(s.code_point));
      p += s.length;
    } else {
      // Escape one byte and decode again from the next: bytes -> text -> bytes
      // then gives back exactly the original bytes.
      text.push_back(static_cast<wchar_t>(escaped_byte(*p)));
      ++p;
    }
  }
  return text;
}

std::string to_utf8(std::wstring_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  char buf[4];
  for (wchar_t w : text) {
    const int n = utf8::encode_escaped(static_cast<char32_t>(w), buf);
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  return bytes;
}

std::wstring from_utf16(std::u16string_view units) {
  std::wstring text;
  text.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t u = units[i];
    if (is_high_surrogate(u) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
      text.push_back(static_cast<wchar_t>(from_surrogate_pair(u, units[i + 1])));
      ++i;
    } else {
      text.push_back(static_cast<wchar_t>(u));
    }
  }
  return text;
}

std::u16string to_utf16(std::wstring_view text) {
  std::u16string units;
  units.reserve(text.size());
  for (wchar_t w : text) {
    char32_t c = static_cast<char32_t>(w);
    if (c > last_code_point) c = replacement_character;
    put_utf16_units(c, [&](char16_t u) { units.push_back(u); });
  }
  return units;
}

namespace {

bool is_drive(std::wstring_view s) {
  return s.size() >= 2 && s[1] == L':' && unicode::is_alpha(static_cast<char32_t>(s[0]));
}

bool starts_with_no_case(std::wstring_view s, std::wstring_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (unicode::to_upper(static_cast<char32_t>(s[i])) != static_cast<char32_t>(prefix[i]))
      return false;
  return true;
}

// The rest of a drive path: "C:" is the root, "C:\x" is "\x", "C:x" is "x".
std::wstring_view after_drive(std::wstring_view s) {
  s.remove_prefix(2);
  return s.empty() ? std::wstring_view(L"\\") : s;
}

}  // namespace

DWORD map_windows_path(std::wstring_view windows_path, std::string& posix_path) {
  posix_path.clear();
  if (windows_path.empty()) return ERROR_PATH_NOT_FOUND;
  std::wstring s(windows_path);
  for (wchar_t& c : s)
    if (c == L'/') c = L'\\';
  std::wstring_view v(s);
  if (v.size() >= 2 && v[0] == L'\\' && v[1] == L'\\') {
    // \\?\C:\x and \\.\C:\x name local drives; every other form names a
    // network share or a device, which this system does not have.
    if (v.size() >= 4 && (v[2] == L'?' || v[2] == L'.') && v[3] == L'\\') {
      std::wstring_view rest = v.substr(4);
      if (starts_with_no_case(rest, L"UNC\\")) return ERROR_BAD_NETPATH;
      if (!is_drive(rest) || (rest.size() > 2 && rest[2] != L'\\')) return ERROR_INVALID_NAME;
      v = after_drive(rest);
    } else {
      return ERROR_BAD_NETPATH;
    }
  } else if (is_drive(v)) {
    v = after_drive(v);
  }
  std::wstring mapped(v);
  for (wchar_t& c : mapped)
    if (c == L'\\') c = L'/';
  posix_path = to_utf8(mapped);
  return ERROR_SUCCESS;
}

std::string native_path(std::wstring_view windows_path) {
  std::string posix_path;
  map_windows_path(windows_path, posix_path);
  return posix_path;
}

std::string native_path(std::string_view windows_path) {
  // Bytes that are no UTF-8 are escaped here and restored by the mapping.
  return native_path(from_utf8(windows_path));
}

std::string native_path(std::u16string_view windows_path) {
  std::wstring name;
  return name_from_utf16(windows_path, name) ? native_path(name) : std::string();
}

bool name_from_utf16(std::u16string_view units, std::wstring& name) {
  name = from_utf16(units);
  for (wchar_t c : name)
    if (is_surrogate(static_cast<char32_t>(c))) return false;
  return true;
}

}  // namespace platform
