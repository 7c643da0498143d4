// Generated texts, made of the dialect's tokens and near-misses, through the
// hand-written parser and the reference grammar: the same verdict, tree and
// error text for every one, and every document written back reads the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>

#include "sorvane/formats/json_reader.h"
#include "support/guarded_bytes.h"
#include "support/json_reference_grammar.h"
#include "support/small_stack.h"

namespace {

using namespace sorvane::_sorvane_intern;

const char* const pieces[] = {
    "{", "}", "[", "]", ",", ":", " ", "\n", "\t", "\"", "\"a\"", "\"a\":", "\" b \"", "\\", "\\\"", "\\x", "\\x7f",
    "\\x80", "\\X4", "\\u0041", "\\\\", "1", "0", "-", "+", ".", "e", "E", "12", "-0", "007", "1.5", "1.", ".5",
    "1e3", "1e", "1.5e+", "-2.5E-3", "9223372036854775807", "9223372036854775808", "-9223372036854775808",
    "$", "$ff", "$-1f", "$+1f", "$ffffffffffffffff", "$10000000000000000", "$ 1", "true", "false", "null",
    "tru", "nul", "TRUE", "+INF", "-INF", "+NAN", "-NAN", "INF", "1e400", "1e-400", "x", "\0", "\xC3\xA9"};

std::string random_text(std::mt19937& rng) {
  std::string text = rng() % 4 ? "{" : "";
  const int n = static_cast<int>(rng() % 24);
  for (int i = 0; i < n; ++i) {
    const char* piece = pieces[rng() % (sizeof pieces / sizeof pieces[0])];
    text += piece[0] ? std::string(piece) : std::string(1, '\0');
  }
  if (rng() % 3) text += "}";
  return text;
}

// A valid document with one byte changed, removed or doubled.
std::string mutated(std::mt19937& rng) {
  static const std::string base =
      "{\"a\": [1, 2.5, {\"b\": null}, [], \"s\\\"t\"], \"c\": {\"d\": $ff, \"e\": true}, \"f\": -1e-3}";
  std::string text = base;
  const std::size_t at = rng() % text.size();
  switch (rng() % 3) {
    case 0: text[at] = " ,:[]{}\"\\0.e$x"[rng() % 15]; break;
    case 1: text.erase(at, 1); break;
    default: text.insert(at, 1, text[at]); break;
  }
  return text;
}

bool is_document(const std::string& text) {
  try {
    parse_json(text.data(), text.data() + text.size());
    return true;
  } catch (const std::logic_error&) {
    return false;
  }
}

TEST(Differential, GeneratedTextsAgreeWithTheReferenceGrammar) {
  std::mt19937 rng(20261212);
  int documents = 0, failures = 0;
  test_support::run_on_small_stack(
      [&] {
        for (int i = 0; i < 40000; ++i) {
          const std::string text = i % 2 ? random_text(rng) : mutated(rng);
          ASSERT_EQ(test_support::check_text_parse(text), "") << "text: " << text;
          (is_document(text) ? documents : failures)++;
        }
      },
      std::size_t(64) << 20);
  // Both outcomes are well represented, or the comparison says little.
  EXPECT_GT(documents, 2000);
  EXPECT_GT(failures, 10000);
}

// Decimal numbers of every length around the one-pass reading's limits (19
// digits, powers of ten within +-27, five exponent digits), many of them
// halfway between two doubles or next to such a point: the grammar's reading
// through glibc's strtod judges each value bit for bit.
std::string random_number(std::mt19937_64& rng) {
  std::string text;
  if (rng() % 2) text += rng() % 4 ? "-" : "+";
  const int digits = 1 + static_cast<int>(rng() % 22);
  std::string body;
  if (rng() % 4 == 0) {
    // A 54-bit odd integer: the midpoint between two doubles, or one off.
    const std::uint64_t mid = ((std::uint64_t{1} << 53) | (rng() >> 11)) | 1;
    body = std::to_string(mid + rng() % 3 - 1);
  } else if (rng() % 8 == 0) {
    // Mostly or only zeros: a zero significand takes a way of its own.
    for (int i = 0; i < digits; ++i) body += rng() % 8 ? '0' : static_cast<char>('0' + rng() % 10);
  } else {
    for (int i = 0; i < digits; ++i) body += static_cast<char>('0' + rng() % 10);
  }
  // A digit before the point, but now and then none (".5").
  std::size_t point = rng() % (body.size() + 1);
  if (point == 0 && rng() % 4) point = 1;
  if (rng() % 4) body.insert(point, ".");
  text += body;
  if (rng() % 3 == 0) {
    text += rng() % 2 ? "e" : "E";
    if (rng() % 2) text += rng() % 2 ? "-" : "+";
    text += std::to_string(rng() % (rng() % 8 ? 40 : 400000));
  }
  return text;
}

TEST(Differential, GeneratedNumbersAgreeWithTheReferenceGrammar) {
  const char* const separators[] = {",", ", ", ",\n", "\t,"};
  std::mt19937_64 rng(20261213);
  for (int document = 0; document < 400; ++document) {
    std::string text = "{\"n\":[";
    for (int i = 0; i < 250; ++i) (text += i ? separators[rng() % 4] : "") += random_number(rng);
    text += "]}";
    ASSERT_EQ(test_support::check_text_parse(text), "") << "text: " << text;
  }
}

// Numbers that end at every place in a word and run up to and past the
// lengths the parser's word-wise reading takes.
const char* const edge_numbers[] = {"7", "-12", "+1234567", "12345678", "-123456789012345", "1234567890123456",
                                    "123456789012345678", "-1234567890123456789", "0.5", "-65.613616999999977",
                                    "1.", "-.5", "12345678.8765432", "1.234567890123456", "1234.567890123456789",
                                    "1234567890123456.5", "-123456789012345.5", "-12345678901234.56789",
                                    "-123456789012345678.5", "-123456789012345.123456789",
                                    "-123456789012345678.123456789", "0.000", "-0.0", "12.5e", "3E"};

// Every byte after a number, with the end of the text far enough away for
// the reading of whole words: where the number stops and what it reads as.
// The closing bracket right behind makes the document stand or fall by
// whether the byte belongs to the number.
TEST(Differential, EveryByteAfterANumberAgreesWithTheReferenceGrammar) {
  const std::string rest = "],\"rest\":\"" + std::string(40, ' ') + "\"}";
  for (const char* number : edge_numbers)
    for (int byte = 0; byte < 256; ++byte) {
      const std::string text = "{\"n\":[" + std::string(number) + static_cast<char>(byte) + rest;
      ASSERT_EQ(test_support::check_text_parse(text), "") << "number: " << number << ", then byte " << byte;
    }
}

// The same numbers at every distance from the end of the text, each text
// ending right before an inaccessible page: a read past its end faults.
TEST(Differential, NumbersNearTheEndOfTheTextAgreeWithTheReferenceGrammar) {
  for (const char* number : edge_numbers)
    for (std::size_t spaces = 0; spaces < 40; ++spaces) {
      const std::string text = "{\"n\":[" + std::string(number) + "]" + std::string(spaces, ' ') + "}";
      ASSERT_EQ(test_support::check_text_parse(text), "") << "text: " << text;
      const test_support::guarded_bytes guarded(text);
      bool parsed = true;
      try {
        parse_json(guarded.begin(), guarded.end());
      } catch (const std::logic_error&) {
        parsed = false;
      }
      EXPECT_EQ(parsed, is_document(text)) << "text: " << text;
    }
}

}  // namespace
