// Escaping and unescaping, judged by fixed cases, by round trips and by
// Python's json module.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "sorvane/model/escape.h"
#include "sorvane/model/node.h"
#include "support/run_program.h"

namespace {

using namespace sorvane::_sorvane_intern;
using grenwick::u8string;

std::string show(const std::u16string& s) {
  std::string out;
  for (const char16_t c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      // A char16_t never needs more than four hex digits, so "<", four digits, ">" and the NUL fit
      // in the 8-byte buffer.
      std::snprintf(hex, sizeof hex, "<%04X>", static_cast<unsigned>(c));
      out += hex;
    }
  }
  return out;
}

TEST(Escape, Cases) {
  const struct {
    std::u16string plain, escaped;
  } cases[] = {
      {u"", u""},
      {u"/", u"\\/"},
      {u"\\", u"\\\\"},
      {u"\"", u"\\\""},
      {u"\b\f\n\r\t", u"\\b\\f\\n\\r\\t"},
      {std::u16string(u"\x01\x1F\x7F\x0B\0", 5), std::u16string(u"\x01\x1F\x7F\x0B\0", 5)},  // raw
      {u"plain text 09 ?", u"plain text 09 ?"},
      {u"\u00E9", u"\\u00E9"},
      {u"\u0080", u"\\u0080"},
      {u"\u20AC", u"\\u20AC"},
      {u"\U0001F600", u"\\uD83D\\uDE00"},
      {u"\uFFFF", u"\\uFFFF"},
      {std::u16string(1, char16_t(0xDC00)), u"\\uDC00"},  // a lone surrogate too
  };
  // Both sides go through show, so a mismatch in control or surrogate units prints as hex.
  for (const auto& c : cases) EXPECT_EQ(show(escape_string(c.plain)), show(c.escaped)) << show(c.plain);
}

TEST(Unescape, Cases) {
  const struct {
    std::u16string escaped, plain;
  } cases[] = {
      {u"", u""},
      {u"\\u41", u"A"},
      {u"\\u00e9", u"\u00E9"},
      {u"\\u00E9", u"\u00E9"},
      {u"\\u12345", u"\u12345"},          // four digits, then the rest as it stands
      {u"\\uZZ", u"?ZZ"},                 // \u without a digit is an unknown letter
      {u"\\x", u"?"},
      {u"\\N", u"?"},
      {u"\\\u00E9", u"?"},                // non-ASCII letters are letters
      {u"\\\u0660", u"\\\u0660"},         // an Arabic-Indic digit is neither letter nor hex digit
      {u"\\u\u0661", u"?\u0661"},
      {u"\\1", u"\\1"},
      {u"\\ ", u"\\ "},
      {u"end\\", u"end\\"},
      {u"\\\\n", u"\\n"},
      {u"\\/\\\"\\b\\f\\n\\r\\t", u"/\"\b\f\n\r\t"},
      {u"\\u0000", std::u16string(1, u'\0')},
      {u"\\uD83D\\uDE00", u"\U0001F600"},  // never combined, so the pair comes back as it was
      {u"\\uDC00x", std::u16string(1, char16_t(0xDC00)) + u"x"},
      {u"a\\tb\\u0041\\qc", u"a\tbA?c"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(unescape_string(c.escaped)), show(c.plain)) << show(c.escaped);
}

// The third argument is a minimum width, padded on the left with the fill unit. A value with more
// digits than the width is written whole, as 0xABCD at width 2 shows.
TEST(Escape, FormatHex4PadsButNeverCuts) {
  EXPECT_EQ(format_hex4(0xE9, u'0', 4), u"00E9");
  EXPECT_EQ(format_hex4(0, u'0', 4), u"0000");
  EXPECT_EQ(format_hex4(0xABCD, u'0', 2), u"ABCD");
  EXPECT_EQ(format_hex4(0x1F, u' ', 6), u"    1F");
}

// Every text, lone surrogates included, comes back from its escaped form.
TEST(Escape, RoundTripOfRandomUnits) {
  // The fixed seed makes a failing round repeat on every run.
  std::mt19937 random(20261212);
  const char16_t interesting[] = {u'\\', u'/', u'"', u'u', u'0', u'a', u'F', u'\b', u'\t', u'\n',
                                  u'\x01', u'\x7F', 0x80, 0xE9, 0xD83D, 0xDE00, 0xDC80, 0xFFFF};
  for (int round = 0; round < 2000; ++round) {
    // Texts run from 0 to 23 units long.
    std::u16string text(random() % 24, u' ');
    for (char16_t& c : text) {
      // About half the units come from the set of escape-prone units, and the rest are uniform
      // over all 16-bit values, lone surrogates included.
      c = random() % 2 ? interesting[random() % (sizeof interesting / sizeof *interesting)]
                       : static_cast<char16_t>(random() % 0x10000);
    }
    // ASSERT stops at the first failing text rather than reporting up to 2000 of them.
    ASSERT_EQ(show(unescape_string(escape_string(text))), show(text));
  }
}

// ---- judged by Python's json ----

std::string records(const std::vector<std::string>& texts) {
  // Frames each text as a 4-byte little-endian byte length followed by its bytes. For example,
  // "ab" becomes 02 00 00 00 'a' 'b'.
  std::string out;
  for (const std::string& t : texts) {
    const auto n = static_cast<std::uint32_t>(t.size());
    for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
    out += t;
  }
  return out;
}

// Sends the framed texts on the script's standard input with the given mode, then splits its
// output by the same framing.
std::vector<std::string> python_json(const char* mode, const std::vector<std::string>& texts) {
  const auto result = test_support::run_program(
      {"/usr/bin/python3", std::string(TEST_SCRIPTS_DIR) + "/json_strings.py", mode}, records(texts));
  EXPECT_EQ(result.exit_code, 0);
  std::vector<std::string> out;
  // Stops once fewer than four bytes remain, so trailing bytes without a full length are dropped.
  for (std::size_t at = 0; at + 4 <= result.out.size();) {
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(result.out[at + i])) << (8 * i);
    out.push_back(result.out.substr(at + 4, n));
    at += 4 + n;
  }
  return out;
}

// Encodes one code point as UTF-8, using 1 to 4 bytes chosen by range. For example, U+00E9 gives
// 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
void append_utf8(std::string& s, char32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Plain texts of quotes, backslashes, slashes, control, Latin, CJK and astral
// characters (valid Unicode: what Python's str holds).
std::vector<std::string> plain_texts() {
  std::mt19937 random(7);
  const char32_t alphabet[] = {U'"', U'\\', U'/', U'\b', U'\f', U'\n', U'\r', U'\t', U'\0', U'\x01', U'\x1F',
                               U'\x7F', U'a', U'u', U'0', U' ', U'\u00E9', U'\u0085', U'\u2028', U'\u4E2D',
                               U'\uFEFF', U'\U0001F600', U'\U0010FFFF'};
  // The list starts with the empty text and each alphabet character alone, then adds 300 random
  // texts of 0 to 15 characters.
  std::vector<std::string> texts{""};
  for (const char32_t c : alphabet) {
    std::string one;
    append_utf8(one, c);
    texts.push_back(one);
  }
  for (int i = 0; i < 300; ++i) {
    std::string t;
    for (unsigned n = random() % 16; n > 0; --n) append_utf8(t, alphabet[random() % (sizeof alphabet / sizeof *alphabet)]);
    texts.push_back(t);
  }
  return texts;
}

TEST(EscapeJudgedByPython, JsonLoadsGivesThePlainTextBack) {
  const std::vector<std::string> plain = plain_texts();
  std::vector<std::string> escaped;
  for (const std::string& t : plain) escaped.push_back(escape_utf8(t));
  const std::vector<std::string> loaded = python_json("loads", escaped);
  // The size check comes first so that the loop never indexes past what Python returned.
  ASSERT_EQ(loaded.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(loaded[i], plain[i]) << escaped[i];
}

TEST(EscapeJudgedByPython, BodiesOfJsonDumpsUnescapeToTheText) {
  const std::vector<std::string> plain = plain_texts();
  // The ASCII mode returns bodies made of escapes only. The raw mode leaves non-ASCII characters
  // unescaped, and unescape_utf8 must handle both.
  for (const char* mode : {"dumps-ascii", "dumps-raw"}) {
    const std::vector<std::string> bodies = python_json(mode, plain);
    ASSERT_EQ(bodies.size(), plain.size()) << mode;
    for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(unescape_utf8(bodies[i]), plain[i]) << mode << " " << bodies[i];
  }
}

// ---- escaped values in nodes ----

TEST(EscapedValue, SetAddAndGet) {
  node root;
  node* o = root.add_node("o");
  // The child makes o a container until set_estring turns it back into a string.
  o->add_null("gone");
  o->set_estring("tab\there/\u00e9");
  EXPECT_EQ(o->kind(), type_string);
  // get_string returns the stored escaped form, and get_estring unescapes it.
  EXPECT_EQ(o->get_string(""), "tab\\there\\/\\u00E9");
  EXPECT_EQ(o->get_estring(""), "tab\there/\u00e9");
  EXPECT_EQ(o->get_string(""), "tab\\there\\/\\u00E9");  // reading leaves it as it was

  o->set_estring("");
  EXPECT_EQ(o->kind(), type_string);
  // An empty stored text is still a string, so the default "x" is not returned.
  EXPECT_EQ(o->get_string("x"), "");

  node* b = root.add_boolean("b", true);
  // Adding a child to a boolean turns it into a container with one child.
  node* child = b->add_estring("a/\"n\"", "\"q\"");
  EXPECT_EQ(b->kind(), type_nodes);
  EXPECT_EQ(b->size(), 1u);
  EXPECT_EQ(child->name(), "a/\"n\"");  // names are never escaped
  EXPECT_EQ(child->get_string(""), "\\\"q\\\"");

  node* five = root.add_integer("five", 5, false);
  // The default value also passes through unescaping.
  EXPECT_EQ(five->get_estring("a\\tb"), "a\tb");  // the default is unescaped too
  EXPECT_EQ(five->get_estring("\\u0000"), std::string(1, '\0'));
  EXPECT_EQ(five->get_estring(""), "");
}

}  // namespace
