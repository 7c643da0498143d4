// Escaping and unescaping UTF-16 text, one unit at a time.
#include "sorvane/model/escape.h"

#include "grenwick/conversion.h"
#include "platform/regex.h"

namespace sorvane {
namespace _sorvane_intern {

// Group 1: up to four hex digits after \u; group 2: the character after a
// backslash that is a letter, a quote, a backslash or a slash. Letters are
// those of every script; hex digits are ASCII only (platform/regex.h).
const wchar_t unescape_pattern[] = LR"pattern(\\u([[:xdigit:]]{1,4})|\\([[:alpha:]"\\\/]{1}))pattern";

namespace {

// The escapes of one letter after the backslash, and what each stands for.
struct escape_t {
  char16_t letter;
  char16_t character;
};
constexpr escape_t escapes[] = {
    {u'\\', u'\\'}, {u'/', u'/'},   {u'"', u'"'},   {u'b', u'\b'},
    {u'f', u'\f'},  {u'n', u'\n'}, {u'r', u'\r'}, {u't', u'\t'},
};
constexpr char16_t backslash = u'\\';
constexpr char16_t hex_letter = u'u';  // \u and four hex digits
constexpr char16_t hex_fill = u'0';
constexpr char16_t unknown_letter = u'?';  // what an escape of any other letter gives

const escape_t* find_character(char16_t c) noexcept {
  for (const escape_t& e : escapes)
    if (e.character == c) return &e;
  return nullptr;
}

char16_t unescaped(char16_t letter) noexcept {
  for (const escape_t& e : escapes)
    if (e.letter == letter) return e.character;
  return unknown_letter;
}

// The digits of group 1; a unit that is no ASCII hex digit gives 0.
char16_t hex_value(const wchar_t* first, const wchar_t* last) noexcept {
  unsigned value = 0;
  if (first == last) return 0;
  for (; first != last; ++first) {
    const wchar_t c = *first;
    unsigned digit;
    if (c >= L'0' && c <= L'9') digit = static_cast<unsigned>(c - L'0');
    else if (c >= L'a' && c <= L'f') digit = static_cast<unsigned>(c - L'a' + 10);
    else if (c >= L'A' && c <= L'F') digit = static_cast<unsigned>(c - L'A' + 10);
    else return 0;
    value = value * 16 + digit;
  }
  return static_cast<char16_t>(value);
}

}  // namespace

std::u16string format_hex4(char16_t value, char16_t fill, int width) {
  static constexpr char16_t digits[] = u"0123456789ABCDEF";
  std::u16string hex;
  unsigned v = value;
  do {
    hex.insert(hex.begin(), digits[v & 0xF]);
    v >>= 4;
  } while (v != 0);
  if (width > 0 && hex.size() < static_cast<std::size_t>(width))
    hex.insert(0, static_cast<std::size_t>(width) - hex.size(), fill);
  return hex;
}

std::u16string escape_string(const std::u16string& in) {
  std::u16string out;
  if (in.empty()) return out;
  out.reserve(in.size());
  for (const char16_t c : in) {
    if (const escape_t* e = find_character(c)) {
      out += backslash;
      out += e->letter;
    } else if (c > 0x7F) {
      out += backslash;
      out += hex_letter;
      out += format_hex4(c, hex_fill, 4).substr(0, 4);
    } else {
      out += c;  // control characters other than the five stay raw
    }
  }
  return out;
}

std::u16string unescape_string(const std::u16string& in) {
  std::u16string out;
  if (in.empty()) return out;
  out.reserve(in.size());
  // One wide character per unit: a surrogate stays a unit of its own.
  const std::wstring wide(in.begin(), in.end());
  // Compiled once: a const pattern is safe to match from any thread.
  static const platform::wregex pattern(unescape_pattern);
  using iterator = boost::regex_iterator<const wchar_t*, wchar_t, platform::unicode_wregex_traits>;
  const wchar_t* const begin = wide.data();
  const wchar_t* last = begin;
  for (iterator match(begin, begin + wide.size(), pattern), end; match != end; ++match) {
    const auto& m = *match;
    out.append(in, static_cast<std::size_t>(last - begin), static_cast<std::size_t>(m[0].first - last));
    if (m[1].matched)
      out += hex_value(m[1].first, m[1].second);
    else
      out += unescaped(static_cast<char16_t>(*m[2].first));
    last = m[0].second;
  }
  out.append(in, static_cast<std::size_t>(last - begin), std::u16string::npos);
  return out;
}

namespace {

grenwick::u8string to_utf8(const std::u16string& units) {
  return grenwick::convert_units<grenwick::encoding_utf8>(grenwick::encoding_utf16, units.data(), units.size());
}

}  // namespace

grenwick::u8string escape_utf8(const grenwick::u8string& plain) {
  return to_utf8(escape_string(utf8_to_wstring(plain)));
}

grenwick::u8string unescape_utf8(const grenwick::u8string& escaped) {
  return to_utf8(unescape_string(utf8_to_wstring(escaped)));
}

}  // namespace _sorvane_intern
}  // namespace sorvane
