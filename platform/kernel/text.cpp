// UTF-8 / UTF-16 / code point conversions and Windows-to-POSIX path mapping.
#include "platform/text.h"

#include "platform/detail/unicode.h"
#include "platform/detail/utf8.h"
#include "platform/detail/win32.h"
#include "platform/kernel.h"
#include "platform/surrogates.h"

namespace platform {
namespace utf8 {

namespace {
bool in(unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; }
}  // namespace

step decode(const unsigned char* p, const unsigned char* end) {
  const unsigned char b0 = p[0];
  if (b0 < 0x80) return {b0, 1, true, false};
  int need;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  char32_t cp;
  if (in(b0, 0xC2, 0xDF)) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (in(b0, 0xE0, 0xEF)) {
    need = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (in(b0, 0xF0, 0xF4)) {
    need = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {0, 1, false, false};
  }
  for (int i = 1; i <= need; ++i) {
    if (p + i >= end) return {0, i, false, true};
    const unsigned char b = p[i];
    if (i == 1 ? !in(b, lo, hi) : !in(b, 0x80, 0xBF)) return {0, i, false, false};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, need + 1, true, false};
}

int encoded_length(char32_t c) {
  if (is_escaped_byte(c)) return 1;
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (c < first_beyond_bmp || c > last_code_point) return 3;  // BMP, or U+FFFD for the rest
  return 4;
}

int encode_escaped(char32_t c, char* out) {
  if (is_escaped_byte(c)) {
    out[0] = static_cast<char>(byte_of_escaped(c));
    return 1;
  }
  if (is_surrogate(c) || c > last_code_point) c = replacement_character;
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < first_beyond_bmp) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

}  // namespace utf8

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
