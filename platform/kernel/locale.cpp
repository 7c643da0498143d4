// The console locale: classic punctuation, UTF-8 conversion with escaped raw
// bytes, and Unicode character classes for wide characters.
#include "platform/locale.h"

#include <cwchar>
#include <ios>
#include <stdexcept>

#include "platform/detail/unicode.h"
#include "platform/detail/utf8.h"
#include "platform/surrogates.h"

namespace platform {
namespace {

using std::ctype_base;

// Translates the unicode class bits into std::ctype masks one flag at a time; xdigit is set only
// for ASCII 0-9, a-f and A-F, whatever classes the character has.
ctype_base::mask ctype_mask_of(wchar_t c) {
  const unsigned u = unicode::classes(static_cast<char32_t>(c));
  ctype_base::mask m = 0;
  if (u & unicode::alpha) m |= ctype_base::alpha;
  if (u & unicode::digit) m |= ctype_base::digit;
  if (u & unicode::punct) m |= ctype_base::punct;
  if (u & unicode::space) m |= ctype_base::space;
  if (u & unicode::blank) m |= ctype_base::blank;
  if (u & unicode::cntrl) m |= ctype_base::cntrl;
  if (u & unicode::upper) m |= ctype_base::upper;
  if (u & unicode::lower) m |= ctype_base::lower;
  if (u & unicode::print) m |= ctype_base::print;
  if ((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'))
    m |= ctype_base::xdigit;
  return m;
}

class unicode_ctype : public std::ctype<wchar_t> {
 public:
  explicit unicode_ctype(std::size_t refs = 0) : std::ctype<wchar_t>(refs) {}

 protected:
  // True when the character has any of the bits in m, so a combined mask such as alpha|digit
  // matches either.
  bool do_is(mask m, char_type c) const override { return (ctype_mask_of(c) & m) != 0; }
  const char_type* do_is(const char_type* lo, const char_type* hi, mask* vec) const override {
    for (; lo < hi; ++lo, ++vec) *vec = ctype_mask_of(*lo);
    return hi;
  }
  // Returns the first character matching m, or hi when none does; do_scan_not below is its mirror.
  const char_type* do_scan_is(mask m, const char_type* lo, const char_type* hi) const override {
    while (lo < hi && !do_is(m, *lo)) ++lo;
    return lo;
  }
  const char_type* do_scan_not(mask m, const char_type* lo, const char_type* hi) const override {
    while (lo < hi && do_is(m, *lo)) ++lo;
    return lo;
  }
  char_type do_toupper(char_type c) const override {
    return static_cast<char_type>(unicode::to_upper(static_cast<char32_t>(c)));
  }
  const char_type* do_toupper(char_type* lo, const char_type* hi) const override {
    for (; lo < hi; ++lo) *lo = do_toupper(*lo);
    return hi;
  }
  char_type do_tolower(char_type c) const override {
    return static_cast<char_type>(unicode::to_lower(static_cast<char32_t>(c)));
  }
  const char_type* do_tolower(char_type* lo, const char_type* hi) const override {
    for (; lo < hi; ++lo) *lo = do_tolower(*lo);
    return hi;
  }
  // A single byte is a character only below 0x80; any other byte stands for
  // itself as an escaped raw byte, as in the conversion facet.
  char_type do_widen(char c) const override {
    const auto b = static_cast<unsigned char>(c);
    // For example 0x41 widens to L'A' and 0xE9 to U+DCE9.
    return static_cast<char_type>(b < 0x80 ? b : escaped_byte(b));
  }
  const char* do_widen(const char* lo, const char* hi, char_type* to) const override {
    for (; lo < hi; ++lo, ++to) *to = do_widen(*lo);
    return hi;
  }
  char do_narrow(char_type c, char dfault) const override {
    // Inverse of do_widen: U+DCE9 narrows to 0xE9, and any other character at or above 0x80, or
    // negative, gives dfault.
    if (c >= 0 && c < 0x80) return static_cast<char>(c);
    const auto u = static_cast<char32_t>(c);
    return is_escaped_byte(u) ? static_cast<char>(byte_of_escaped(u)) : dfault;
  }
  const char_type* do_narrow(const char_type* lo, const char_type* hi, char dfault,
                             char* to) const override {
    for (; lo < hi; ++lo, ++to) *to = do_narrow(*lo, dfault);
    return hi;
  }
};

class utf8_codecvt : public std::codecvt<wchar_t, char, std::mbstate_t> {
 public:
  explicit utf8_codecvt(std::size_t refs = 0) : std::codecvt<wchar_t, char, std::mbstate_t>(refs) {}

 protected:
  result do_out(state_type&, const intern_type* from, const intern_type* from_end,
                const intern_type*& from_next, extern_type* to, extern_type* to_end,
                extern_type*& to_next) const override {
    while (from < from_end) {
      const auto c = static_cast<char32_t>(*from);
      // Stops before a character whose encoding would not fit, so no sequence is split across
      // calls; the caller gets partial and retries with fresh room.
      if (utf8::encoded_length(c) > to_end - to) break;
      to += utf8::encode_escaped(c, to);
      ++from;
    }
    from_next = from;
    to_next = to;
    return from == from_end ? ok : partial;
  }

  result do_in(state_type&, const extern_type* from, const extern_type* from_end,
               const extern_type*& from_next, intern_type* to, intern_type* to_end,
               intern_type*& to_next) const override {
    auto p = reinterpret_cast<const unsigned char*>(from);
    const auto end = reinterpret_cast<const unsigned char*>(from_end);
    result r = ok;
    while (p < end) {
      // Output is full: partial, with from_next at the first byte not yet converted.
      if (to == to_end) {
        r = partial;
        break;
      }
      const utf8::step s = utf8::decode(p, end);
      // The unconsumed bytes are left at from_next for the next call to complete.
      if (s.truncated) {  // wait for the rest of the sequence
        r = partial;
        break;
      }
      // Valid sequences give their code point; an invalid byte is escaped alone and decoding
      // resumes at the next byte, so this function never returns error.
      if (s.ok) {
        *to++ = static_cast<intern_type>(s.code_point);
        p += s.length;
      } else {
        *to++ = static_cast<intern_type>(escaped_byte(*p));
        ++p;
      }
    }
    from_next = reinterpret_cast<const extern_type*>(p);
    to_next = to;
    return r;
  }

  result do_unshift(state_type&, extern_type* to, extern_type*,
                    extern_type*& to_next) const override {
    // No shift state exists, so nothing is written and noconv is returned.
    to_next = to;
    return noconv;
  }
  // 0 marks a variable-width encoding, one to four bytes per character.
  int do_encoding() const noexcept override { return 0; }
  bool do_always_noconv() const noexcept override { return false; }
  // Steps through the bytes exactly as do_in does and returns how many make up at most max wide
  // characters: a valid two-byte sequence counts as one character, and so does each lone invalid
  // byte.
  int do_length(state_type&, const extern_type* from, const extern_type* end,
                std::size_t max) const override {
    auto p = reinterpret_cast<const unsigned char*>(from);
    const auto e = reinterpret_cast<const unsigned char*>(end);
    std::size_t n = 0;
    while (p < e && n < max) {
      const utf8::step s = utf8::decode(p, e);
      if (s.truncated) break;
      p += s.ok ? s.length : 1;
      ++n;
    }
    return static_cast<int>(p - reinterpret_cast<const unsigned char*>(from));
  }
  int do_max_length() const noexcept override { return 4; }
};

std::locale build_locale() {
  // Each std::locale(l, facet) takes ownership of the new facet, created with refs 0, so it is
  // deleted with the last locale that holds it.
  std::locale l(std::locale::classic(), new unicode_ctype);
  l = std::locale(l, new utf8_codecvt);
  l = std::locale(l, new std::numpunct<wchar_t>);  // '.', no grouping
  l = std::locale(l, new std::numpunct<char>);
  return l;
}

}  // namespace

std::locale make_locale(const char* name) {
  // Apart from this null check the name is ignored.
  if (name == nullptr) throw std::runtime_error("bad locale name");
  // One locale serves every name: the console needs the same conversion and
  // classification whatever region is asked for.
  static const std::locale locale = build_locale();
  // The function-local static is built on the first call, once even with concurrent callers; each
  // call returns a copy sharing its facets.
  return locale;
}

// Unties the C++ standard streams from C stdio; the effect is implementation-defined once I/O has
// happened, so call this before any console output.
void prepare_console() { std::ios_base::sync_with_stdio(false); }

}  // namespace platform
