/*
 * Checks grenwick's conversions between ASCII/ANSI, UTF-7, UTF-8 and UTF-16 in both byte orders:
 * the encoding table, the buffer rules of each function, and the results compared with
 * /usr/bin/iconv and /usr/bin/python3 run as child processes. samples() supplies the shared texts.
 * python_each sends a whole batch through one interpreter as hex lines, so NULs and newlines
 * survive. through_utf16 and expect_same_as_through_utf16 check that bytes_to_bytes gives what
 * multibyte_to_wide followed by wide_to_multibyte gives, as a size, as bytes and as a refusal.
 */
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grenwick/conversion.h"
#include "grenwick/encoding.h"
#include "grenwick/utf7.h"
#include "support/run_program.h"

namespace {

using namespace grenwick;
using test_support::run_program;

// Texts with Latin, CJK and astral characters, a NUL, BOM-like characters,
// controls and the characters UTF-7 treats specially.
const std::vector<std::string>& samples() {
  // Literals are UTF-8. The NUL sample needs its explicit length of 4, since a C string would stop
  // at the first NUL.
  static const std::vector<std::string> texts = {
      "plain ASCII 123",
      "Gr\u00fc\u00dfe, \u00c6r\u00f8, \u00f1o\u00f1o",
      "\u6f22\u5b57\u304b\u306a\u30ab\u30ca\ud55c\uad6d\uc5b4",
      "\U0001F600 \U0001D11E \U0002000B",
      "\U00010000 \U0010FFFF \uFFFF \uD7FF \uE000",  // where one unit ends and pairs begin
      std::string("a\0b\0", 4),
      "\xEF\xBB\xBF" "after a BOM \xEF\xBF\xBE",
      "{\"a\": [1, -2.5e3, true], \"b\": null}\t\r\n",
      "a+b-c +- ~\\!@#$%^&*_=|<>;` +\u00e9+",
      // UTF-7's shifts next to '+', '-' and base64 digits.
      "+", "-", "+-", "a+", "\u00e9-", "\u00e9+", "\u00e9a", "\u00e91", "\u00e9 ", "\u00e9/", "-\u00e9-",
  };
  // Built once, on the first call. It appends 9 lengths x 4 patterns = 36 texts after the base
  // list. Utf7RoundTripsWithIconvAndPython matches its results to samples() by index, so the order
  // must stay stable.
  static const std::vector<std::string> with_runs = [] {
    // Runs of ASCII (and of UTF-7's direct and non-direct characters) that
    // end exactly at the 8- and 16-unit blocks the conversions take at once,
    // one short of them and one past.
    std::vector<std::string> all = texts;
    for (std::size_t n : {7, 8, 9, 15, 16, 17, 31, 32, 33}) {
      const std::string letters = std::string(n, 'x'), braces = std::string(n, '{');
      all.push_back(letters + "\u00e9");
      all.push_back("\u6f22" + letters + "\U0001F600" + letters);
      // Braces are shifted in UTF-7 ("{}" becomes "+AHsAfQ-" below), so this pattern places
      // shifted runs, a direct run and a '+' next to each other at each length.
      all.push_back(braces + "\u00ff" + letters + "+" + braces);
      all.push_back("\u00e9" + std::string(n, ' ') + "\u0100");
    }
    return all;
  }();
  return with_runs;
}

// Copies the units as they lie in memory. The BE result of "A" reads as 0x4100 below, so on a
// little-endian host these bytes are already the encoded bytes of either byte order.
std::string bytes_of(const std::u16string& units) {
  return std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

std::u16string units_of(const std::string& bytes) {
  // A trailing odd byte is dropped, since the count rounds down.
  std::u16string units(bytes.size() / 2, u'\0');
  std::memcpy(units.data(), bytes.data(), units.size() * 2);
  return units;
}

std::string iconv(const std::string& from, const std::string& to, const std::string& input) {
  // The input goes in on stdin. The output is returned even when the exit code is not 0, so the
  // failure shows as an expectation plus a mismatch.
  const auto r = run_program({"/usr/bin/iconv", "-f", from, "-t", to}, input);
  EXPECT_EQ(r.exit_code, 0) << from << " -> " << to;
  return r.out;
}

// Runs a Python expression over each input (bytes `b`), one hex line each way.
std::vector<std::string> python_each(const std::string& expression, const std::vector<std::string>& inputs) {
  std::string lines;
  for (const std::string& in : inputs) {
    static const char hex[] = "0123456789abcdef";
    // Each byte becomes two lowercase hex digits, e.g. 0xE9 gives "e9"; an empty input gives an
    // empty line.
    for (unsigned char c : in) lines += {hex[c >> 4], hex[c & 15]};
    lines += '\n';
  }
  // One interpreter handles every line, and each result is printed as hex on its own line, in
  // input order.
  const auto r = run_program({"/usr/bin/python3", "-c",
                              "import sys\n"
                              "for line in sys.stdin:\n"
                              "    b = bytes.fromhex(line.strip())\n"
                              "    print((" + expression + ").hex())\n"},
                             lines);
  EXPECT_EQ(r.exit_code, 0);
  std::vector<std::string> outputs;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    std::string bytes;
    // Reads the hex back in pairs; an empty line gives an empty result.
    for (std::size_t i = 0; i + 1 < line.size(); i += 2) bytes += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
    outputs.push_back(bytes);
  }
  // Resizing after the check keeps later indexing in range even if Python printed too few lines;
  // the missing results are empty.
  EXPECT_EQ(outputs.size(), inputs.size());
  outputs.resize(inputs.size());
  return outputs;
}

TEST(EncodingTable, FindsEveryRowAndUnknownForTheRest) {
  struct row {
    encoding_t id;
    const char* name;
    std::string bom;
  };
  // Ids 0 to 5 are the known rows; 6, 7 and the largest id fall through to "unknown" with no BOM.
  // Plain UTF-16 (4) shares the little-endian BOM.
  const row rows[] = {{0, "ASCII/ANSI", ""},       {1, "UTF-7", "+/v8"},     {2, "UTF-8", "\xEF\xBB\xBF"},
                      {3, "UTF-16 LE", "\xFF\xFE"}, {4, "UTF-16", "\xFF\xFE"}, {5, "UTF-16 BE", "\xFE\xFF"},
                      {6, "unknown", ""},          {7, "unknown", ""},        {0xFFFFFFFF, "unknown", ""}};
  for (const row& r : rows) {
    const encoding_info_t& info = find_encoding(r.id);
    EXPECT_STREQ(info.name, r.name) << r.id;
    // A BOM is not NUL-terminated, so its length comes from bom_length.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.bom), info.bom_length), r.bom) << r.id;
  }
}

TEST(Conversions, BufferRulesOfEachFunction) {
  char16_t units[4] = {};
  // A null buffer with capacity 0 asks for the size: one unit for "A".
  EXPECT_EQ(bytes_to_utf16(encoding_utf8, "A", 1, encoding_utf16be, nullptr, 0), 1);
  EXPECT_EQ(bytes_to_utf16(encoding_utf8, "A", 1, encoding_utf16be, units, 1), 1);
  // The BE unit reads as the swapped value 0x4100, while LE and plain UTF-16 give 0x0041.
  EXPECT_EQ(units[0], 0x4100);
  for (encoding_t to : {encoding_utf16le, encoding_utf16}) {
    EXPECT_EQ(bytes_to_utf16(encoding_utf8, "A", 1, to, units, 1), 1);
    EXPECT_EQ(units[0], 0x0041);
  }
  // The UTF-16 ids (3, 4, 5) and the unknown ids 6 and 9 are refused as byte sources with 0.
  for (encoding_t from : {3u, 4u, 5u, 6u, 9u}) EXPECT_EQ(bytes_to_utf16(from, "AB", 2, encoding_utf16, units, 4), 0);
  // Too little room gives 0 here, unlike utf16_to_utf16 below, which still reports the size it
  // needs.
  EXPECT_EQ(bytes_to_utf16(encoding_utf8, "ab", 2, encoding_utf16, units, 1), 0);  // too small

  const char16_t pair[2] = {0x0102, 0x0304};
  // 3 to 4 keeps the byte order, so the units are copied; 3 to 5 swaps each unit, turning 0x0304
  // into 0x0403.
  EXPECT_EQ(utf16_to_utf16(3, pair, 2, 4, units, 2), 2);
  EXPECT_EQ(units[0], 0x0102);
  EXPECT_EQ(utf16_to_utf16(3, pair, 2, 5, units, 2), 2);
  EXPECT_EQ(units[1], 0x0403);
  units[0] = 0;
  EXPECT_EQ(utf16_to_utf16(3, pair, 2, 5, units, 1), 2);  // needs 2, writes nothing
  EXPECT_EQ(units[0], 0);
  EXPECT_EQ(utf16_to_utf16(3, pair, 2, 5, nullptr, 0), 2);

  char bytes[4] = {};
  // With capacity 2 the call still reports 3 but writes nothing, so bytes[0] stays 0.
  EXPECT_EQ(bytes_to_bytes(2, "abc", 3, 2, nullptr, 0), 3);
  EXPECT_EQ(bytes_to_bytes(2, "abc", 3, 2, bytes, 2), 3);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes_to_bytes(2, "abc", 3, 2, bytes, 3), 3);
  EXPECT_EQ(std::string(bytes, 3), "abc");
  EXPECT_EQ(bytes_to_bytes(3, "wxyz", 4, 4, bytes, 4), 4);  // one code page: a copy
  EXPECT_EQ(std::string(bytes, 4), "wxyz");
  // UTF-16 (3) is not a byte target, so the call gives 0.
  EXPECT_EQ(bytes_to_bytes(2, "ab", 2, 3, bytes, 4), 0);
  // "Ab9" is all direct characters in UTF-7, so 3 bytes stay 3.
  EXPECT_EQ(bytes_to_bytes(2, "Ab9", 3, 1, nullptr, 0), 3);
  // An unknown source id (6) and a UTF-16 target (3) are both refused with 0.
  EXPECT_EQ(utf16_to_bytes(6, pair, 2, 2, bytes, 4), 0);
  EXPECT_EQ(utf16_to_bytes(3, pair, 2, 3, bytes, 4), 0);

  // Covers every id from 0 to 6, including the unknown 6.
  for (encoding_t id = 0; id < 7; ++id) {  // no source, no count: 0, even as a size query
    EXPECT_EQ(bytes_to_utf16(id, nullptr, 1, 4, nullptr, 0), 0);
    EXPECT_EQ(bytes_to_utf16(id, "a", 0, 4, nullptr, 0), 0);
    EXPECT_EQ(utf16_to_bytes(id, nullptr, 1, 2, nullptr, 0), 0);
    EXPECT_EQ(utf16_to_bytes(id, pair, 0, 2, nullptr, 0), 0);
    EXPECT_EQ(utf16_to_utf16(id, nullptr, 1, 4, nullptr, 0), 0);
    EXPECT_EQ(bytes_to_bytes(id, "a", 0, 2, nullptr, 0), 0);
  }
  EXPECT_TRUE(utf8_to_wstring("").empty());
  EXPECT_EQ(utf8_to_wstring("\xC3\xA4"), std::u16string(1, u'\u00e4'));
}

TEST(Conversions, Utf16BothByteOrdersMatchIconv) {
  for (const std::string& text : samples()) {
    const u8string source(text);
    const auto le = convert_string<encoding_utf16le>(source);
    const auto be = convert_string<encoding_utf16be>(source);
    EXPECT_EQ(bytes_of(le), iconv("UTF-8", "UTF-16LE", text)) << text;
    EXPECT_EQ(bytes_of(be), iconv("UTF-8", "UTF-16BE", text)) << text;
    // And back, from what iconv wrote.
    const basic_ustring<encoding_utf16le> from_le(units_of(iconv("UTF-8", "UTF-16LE", text)));
    const basic_ustring<encoding_utf16be> from_be(units_of(iconv("UTF-8", "UTF-16BE", text)));
    EXPECT_EQ(convert_string<encoding_utf8>(from_le), text);
    EXPECT_EQ(convert_string<encoding_utf8>(from_be), text);
  }
}

// For each sample, the bound must not depend on the byte order of the units, and it must never be
// below the real size that the size query reports.
TEST(Conversions, SizeBoundsOfUnitsHoldInBothByteOrders) {
  for (const std::string& text : samples()) {
    const auto le = convert_string<encoding_utf16le>(u8string(text));
    const auto be = convert_string<encoding_utf16be>(u8string(text));
    const int n = static_cast<int>(le.size());
    for (encoding_t to : {encoding_utf8, encoding_utf7}) {
      const int bound = converted_size_bound(encoding_utf16le, le.data(), n, to);
      EXPECT_EQ(converted_size_bound(encoding_utf16be, be.data(), n, to), bound) << text;
      EXPECT_GE(bound, utf16_to_bytes(encoding_utf16be, be.data(), static_cast<unsigned>(n), to, nullptr, 0)) << text;
    }
  }
}

TEST(Conversions, InvalidInputGivesTheReplacementsPythonGives) {
  std::vector<std::string> utf8 = {"a\xFF" "b", "\xE2\x82", "\xE2\x82x", "\xC0\xAF", "\xED\xA0\x80",
                                   "\xF4\x90\x80\x80", "\xF0\x9F\x98", "\x80\x80x\xC3", "\xE0\x80\xAF"};
  // Invalid bytes are placed just before, at and just after the 8- and 16-byte blocks.
  for (std::size_t n : {7, 8, 9, 15, 16, 17}) {  // bad bytes right behind a block of ASCII
    utf8.push_back(std::string(n, 'a') + "\xFF" + std::string(n, 'b'));
    utf8.push_back(std::string(n, 'a') + "\xE2\x82");
  }
  std::mt19937 random(7);
  // Seed 7 keeps the texts reproducible. Lengths run from 1 to 12 bytes, with about two in three
  // bytes in 0x80-0xFF and the rest ASCII.
  for (int i = 0; i < 200; ++i) {
    std::string bytes(1 + random() % 12, '\0');
    for (char& c : bytes) c = static_cast<char>(random() % 3 ? 0x80 + random() % 0x80 : random() % 0x80);
    utf8.push_back(bytes);
  }
  const auto expected_utf16 = python_each("b.decode('utf-8', 'replace').encode('utf-16-le')", utf8);
  for (std::size_t i = 0; i < utf8.size(); ++i)
    EXPECT_EQ(bytes_of(convert_string<encoding_utf16>(u8string(utf8[i]))), expected_utf16[i]) << i;

  // Unpaired surrogates, in UTF-16 little-endian bytes.
  std::vector<std::string> utf16 = {std::string("\x00\xD8", 2), std::string("\x00\xDC" "a\x00", 4),
                                    std::string("\x00\xD8\x00\xD8\x00\xDC", 6), std::string("a\x00\x3D\xD8", 4),
                                    std::string("\xFF\xDB\xFF\xDF\xFF\xDF\xFF\xDB", 8)};
  for (std::size_t n : {3, 4, 5, 15, 16, 17}) {  // lone surrogates right behind a block of ASCII
    std::string ascii;
    for (std::size_t i = 0; i < n; ++i) ascii += std::string("a\x00", 2);
    utf16.push_back(ascii + std::string("\x00\xDC", 2) + ascii);
    utf16.push_back(ascii + std::string("\x3D\xD8", 2));
  }
  for (int i = 0; i < 200; ++i) {
    // Even lengths of 2 to 12 bytes. Half of the high bytes fall in 0xD8-0xDF, making surrogates,
    // and the rest fall below 0x30.
    std::string bytes(2 * (1 + random() % 6), '\0');
    for (std::size_t k = 0; k < bytes.size(); k += 2) {
      bytes[k] = static_cast<char>(random());
      bytes[k + 1] = static_cast<char>(random() % 2 ? 0xD8 + random() % 8 : random() % 0x30);
    }
    utf16.push_back(bytes);
  }
  const auto expected_utf8 = python_each("b.decode('utf-16-le', 'replace').encode('utf-8')", utf16);
  for (std::size_t i = 0; i < utf16.size(); ++i)
    EXPECT_EQ(convert_string<encoding_utf8>(basic_ustring<encoding_utf16le>(units_of(utf16[i]))), expected_utf8[i]) << i;
}

// Direct characters stay as they are, '+' becomes "+-", and every other character goes into a
// shift as base64 of its UTF-16 units, closed by '-'.
TEST(Conversions, Utf7IsWrittenTheWindowsWay) {
  const struct {
    std::string text, utf7;
  } cases[] = {
      {"ab", "ab"},
      {"{}", "+AHsAfQ-"},
      {"{\"a\":1}", "+AHsAIg-a+ACI-:1+AH0-"},
      {"a+b", "a+-b"},
      {"Az09 '(),-./:?\t\r\n", "Az09 '(),-./:?\t\r\n"},
      {std::string("\0", 1), std::string("\0", 1)},
      {"!~\\", "+ACEAfgBc-"},
      {"\u00e9", "+AOk-"},
      {"\U0001F600", "+2D3eAA-"},
      {"\xFF", "+//0-"},  // an invalid byte, written as U+FFFD
  };
  for (const auto& c : cases) {
    EXPECT_EQ(convert_string<encoding_utf7>(u8string(c.text)), c.utf7) << c.text;
    // The size query from UTF-8 (2) to UTF-7 (1) must equal the length of the expected text.
    EXPECT_EQ(bytes_to_bytes(2, c.text.data(), static_cast<unsigned>(c.text.size()), 1, nullptr, 0),
              static_cast<int>(c.utf7.size()));
  }
}

TEST(Conversions, Utf7RoundTripsWithIconvAndPython) {
  std::vector<std::string> ours, python_side;
  for (const std::string& text : samples()) {
    // ours is filled at the same index as samples(), because both batches are read back below by
    // that index.
    const u7string utf7 = convert_string<encoding_utf7>(u8string(text));
    ours.push_back(utf7);
    // iconv's UTF-7 takes no NUL either way; Python's does.
    if (text.find('\0') == std::string::npos) {
      EXPECT_EQ(iconv("UTF-7", "UTF-8", utf7), text) << utf7;
      // Theirs decodes with ours.
      const u7string theirs(iconv("UTF-8", "UTF-7", text));
      EXPECT_EQ(convert_string<encoding_utf8>(theirs), text) << theirs;
    }
    python_side.push_back(text);
  }
  // Python decodes our UTF-7, and Python's own UTF-7 of each sample must decode back with ours.
  const auto decoded = python_each("b.decode('utf-7').encode('utf-8')", ours);
  const auto encoded = python_each("b.decode('utf-8').encode('utf-7')", python_side);
  for (std::size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(decoded[i], samples()[i]) << ours[i];
    EXPECT_EQ(convert_string<encoding_utf8>(u7string(encoded[i])), samples()[i]) << encoded[i];
  }
}

// The platform's calls through UTF-16 units: what UTF-8 <-> UTF-7 gave
// before it was converted directly.
std::string through_utf16(encoding_t from, const std::string& text, encoding_t to, invalid_utf8 invalid) {
  // The buffer has one unit per input byte; e.g. four UTF-8 bytes of U+1F600 give two units, and
  // "+AOk-" gives one.
  const int count = static_cast<int>(text.size());
  std::u16string units(text.size(), u'\0');
  units.resize(static_cast<std::size_t>(multibyte_to_wide(from, text.data(), count, units.data(), count, invalid)));
  // A refusal or an empty input gives an empty string, which expect_same_as_through_utf16 compares
  // with a size of 0.
  if (units.empty()) return {};
  const int units_count = static_cast<int>(units.size());
  // Asks for the size first, then converts into a buffer of exactly that size.
  std::string bytes(static_cast<std::size_t>(wide_to_multibyte(to, units.data(), units_count, nullptr, 0)), '\0');
  EXPECT_EQ(wide_to_multibyte(to, units.data(), units_count, bytes.data(), static_cast<int>(bytes.size())),
            static_cast<int>(bytes.size()));
  return bytes;
}

// bytes_to_bytes gives what the platform's calls give through UTF-16, as a
// size, as bytes, and as a refusal of one byte less room.
void expect_same_as_through_utf16(encoding_t from, const std::string& text, encoding_t to) {
  const auto n = static_cast<unsigned>(text.size());
  for (invalid_utf8 invalid : {invalid_utf8::replace, invalid_utf8::refuse}) {
    const std::string expected = through_utf16(from, text, to, invalid);
    const int size = bytes_to_bytes(from, text.data(), n, to, nullptr, 0, invalid);
    EXPECT_EQ(size, static_cast<int>(expected.size())) << text;
    // When the sizes already differ or are 0, the buffer checks below would say nothing more.
    if (size != static_cast<int>(expected.size()) || size == 0) continue;
    std::string bytes(expected.size(), '\0');
    const auto cap = static_cast<unsigned>(size);
    EXPECT_EQ(bytes_to_bytes(from, text.data(), n, to, bytes.data(), cap, invalid), size);
    EXPECT_EQ(bytes, expected) << text;
    // With a size of 1, cap - 1 would be 0, which is a size query rather than a buffer that is too
    // small.
    if (size > 1) {  // (capacity 0 asks for the size)
      EXPECT_EQ(bytes_to_bytes(from, text.data(), n, to, bytes.data(), cap - 1, invalid), 0);
    }
  }
}

TEST(Conversions, Utf8AndUtf7ConvertDirectlyToWhatTheyGaveThroughUtf16) {
  // Texts of these tokens at random, long enough to cross the parts the
  // direct conversions take at a time; the UTF-7 tokens include shifts that
  // end anywhere and lone or split surrogate pairs.
  const std::vector<std::string> utf8_tokens = {"a", "Zz09", " ", "+", "-", "\"", "{", "\u00e9", "\u6f22",
                                                "\U0001F600", "\xFF", "\xE2\x82", "\xED\xA0\x80", "\n"};
  const std::vector<std::string> utf7_tokens = {"a", "+", "-", "+-", "+AOk", "+AOk-", "+2D3", "+3gA-", "+2D3-",
                                                "A", "/", "9", "\x80", "!", "+A", "+AAA", std::string(1, '\0')};
  std::mt19937 random(11);
  // All texts draw from the one generator seeded with 11, so each text depends on the order of the
  // calls.
  auto text_of = [&](const std::vector<std::string>& tokens, std::size_t count) {
    std::string text;
    while (count-- > 0) text += tokens[random() % tokens.size()];
    return text;
  };
  const struct {
    encoding_t from, to;
    const std::vector<std::string>& tokens;
  } pairs[] = {{encoding_utf8, encoding_utf7, utf8_tokens}, {encoding_utf7, encoding_utf8, utf7_tokens}};
  for (const auto& pair : pairs) {
    // Counts of up to 9000 tokens yield texts long enough to span several of the parts converted
    // at a time.
    for (std::size_t count : {1, 2, 3, 5, 40, 3000, 9000}) {
      for (int round = 0; round < 4; ++round) {
        expect_same_as_through_utf16(pair.from, text_of(pair.tokens, count), pair.to);
      }
    }
  }
}

// Each token at every place across the edge of the first part the direct
// conversions take, behind a filler cut anywhere: the edge falls outside a
// run, right after a shift, inside a run with bits or a high surrogate
// waiting, after a byte above 0x7F, or inside a character.
TEST(Conversions, TokensAcrossAPartEdgeConvertAsAWhole) {
  const struct {
    encoding_t from, to;
    std::vector<std::string> fillers, tokens;
  } cases[] = {
      {encoding_utf7, encoding_utf8, {"ab+", "+AOk-", "+2D3-", "a\x80"},
       {"AOkA6QDp-b", "3gA-a", "-+-", "a!+", "\x80" "A"}},
      {encoding_utf8, encoding_utf7, {"a", "\u00e9a", "\U0001F600", "\u6f22\u5b57"},
       {"abcdefghij", "\u6f22\u5b57\u304b\u306a", "+\"", "\xED\xA0\x80" "a", "\U0001F600\u00e9"}},
  };
  for (const auto& c : cases) {
    for (const std::string& filler : c.fillers) {
      for (const std::string& token : c.tokens) {
        // 15 positions, from 12 before utf7_part_bytes to 2 after. The filler is cut to exactly at
        // bytes, so the token starts at each offset around the edge, and "+AOk-z" adds a shift
        // after it.
        for (std::size_t at = utf7_part_bytes - 12; at <= utf7_part_bytes + 2; ++at) {
          std::string text;
          while (text.size() < at) text += filler;
          text.resize(at);
          expect_same_as_through_utf16(c.from, text + token + "+AOk-z", c.to);
        }
      }
    }
  }
}

}  // namespace
