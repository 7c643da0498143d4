/*
 * Tests the console helpers. `separator_text` looks up the text of separator tokens 0 to 3,
 * `write_separator` puts that text on a wide stream, and `parse_unsigned` reads a leading decimal
 * number or gives a fallback.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tavrenso/system/console.h"

namespace tavrenso {
namespace {

TEST(SeparatorText, GivesEachTokenAndNothingBeyondTheTable) {
  const struct {
    std::uint32_t id;
    std::wstring text;
  } tokens[] = {{0, L"\n"}, {1, L"\t"}, {2, L"  "}, {3, L":"}};
  for (const auto& t : tokens) {
    const wchar_t* text = nullptr;
    const std::uint32_t length = separator_text(t.id, &text);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::wstring(text, length), t.text) << t.id;
  }
  const wchar_t* const marker = L"untouched";
  // Ids past the table, including all-ones and the high bit alone, give length 0 and leave the out
  // pointer as it was.
  for (std::uint32_t id : {4u, 5u, static_cast<std::uint32_t>(-1), 0x80000000u}) {
    const wchar_t* text = marker;
    EXPECT_EQ(separator_text(id, &text), 0u) << id;
    EXPECT_EQ(text, marker);
  }
  // A null out pointer gives 0 even for ids inside the table.
  for (std::uint32_t id : {0u, 2u, 4u}) EXPECT_EQ(separator_text(id, nullptr), 0u);
}

TEST(SeparatorText, TokenObjectsNameTheirRecords) {
  EXPECT_EQ(newline.id, 0);
  EXPECT_EQ(tab.id, 1);
  EXPECT_EQ(indent.id, 2);
  EXPECT_EQ(colon.id, 3);
}

TEST(WriteSeparator, IgnoresWidthAndFill) {
  std::wostringstream out;
  out.fill(L'*');
  out.width(10);
  write_separator(out, indent);
  write_separator(out, newline);
  // Id 7 writes nothing, so the result is the indent's two spaces and the newline, with no padding
  // from width 10 or fill '*'.
  write_separator(out, separator_t{7});
  EXPECT_EQ(out.str(), L"  \n");
}

TEST(ParseUnsigned, ReadsLeadingDecimalNumberOrGivesTheFallback) {
  const struct {
    std::wstring text;
    std::uint32_t expected;
  } cases[] = {
      {L"42", 42},
      {L"007", 7},
      {L"4294967295", 4294967295u},
      {L"4294967296", 4294967295u},
      {L"99999999999999999999", 4294967295u},
      {L"12x", 12},
      {L"  5", 5},
      {L"-1", 4294967295u},
      {L"", 77},
      {L"x1", 77},
      {L"\u0661\u0662", 77},  // Arabic-Indic digits are not read
  };
  // Values above 4294967295 saturate at that maximum, as "-1" does; leading spaces are skipped and
  // reading stops at the first non-digit; with no ASCII digit the fallback 77 comes back.
  for (const auto& c : cases) {
    const wchar_t* first = c.text.c_str();
    EXPECT_EQ(parse_unsigned(first, first + c.text.size(), 77, 10), c.expected) << c.text.size();
  }
}

}  // namespace
}  // namespace tavrenso
