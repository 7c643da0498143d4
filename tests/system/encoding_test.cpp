/*
 * Tests the encoding helpers. `code_page_of` maps encoding numbers to code pages,
 * `convert_encoding` turns bytes into wide text in little- or big-endian UTF-16 order, and
 * `multi_byte_to_wide` measures or fills a wide buffer. Empty input clears the output, while an
 * unsupported source or target leaves it as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "tavrenso/system/encoding.h"

namespace tavrenso {
namespace {

// 0 maps to 0 and 1 to 4 to fixed code pages; 5 and every larger number, up to all-ones, give
// 65025.
TEST(CodePageOf, MapsEveryNumber) {
  EXPECT_EQ(code_page_of(0), 0u);
  EXPECT_EQ(code_page_of(1), 65001u);
  EXPECT_EQ(code_page_of(2), 65000u);
  EXPECT_EQ(code_page_of(3), 65026u);
  EXPECT_EQ(code_page_of(4), 65027u);
  EXPECT_EQ(code_page_of(5), 65025u);
  EXPECT_EQ(code_page_of(0xFFFFFFFFu), 65025u);
}

TEST(ConvertEncoding, Utf8ToLittleEndianReplacesTheOutput) {
  std::wstring out = L"12345";
  // The result counts UTF-16 units written, and the earlier text of out is replaced, not appended
  // to.
  EXPECT_EQ(convert_encoding(encoding_utf8, "abc", encoding_utf16le, out), 3u);
  EXPECT_EQ(out, L"abc");

  out = L"x";
  // é takes two UTF-8 bytes but one unit, so "été" gives 3.
  EXPECT_EQ(convert_encoding(encoding_utf8, "\xC3\xA9t\xC3\xA9", encoding_utf16le, out), 3u);
  EXPECT_EQ(out, L"\u00E9t\u00E9");
}

TEST(ConvertEncoding, KeepsBomAndZeroBytes) {
  std::wstring out;
  // The length 7 is passed explicitly so the zero byte survives; the three BOM bytes become
  // U+FEFF, giving 5 units in all.
  const std::string bytes("\xEF\xBB\xBF/k\0x", 7);
  EXPECT_EQ(convert_encoding(encoding_utf8, bytes, encoding_utf16le, out), 5u);
  EXPECT_EQ(out, std::wstring(L"\uFEFF/k\0x", 5));
}

// Big-endian output swaps the two bytes inside each unit: é (U+00E9) is stored as 0xE900 and 'A'
// (0x0041) as 0x4100.
TEST(ConvertEncoding, BigEndianSwapsEachUtf16Unit) {
  std::wstring out;
  EXPECT_EQ(convert_encoding(encoding_utf8, "\xC3\xA9", encoding_utf16be, out), 1u);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(static_cast<unsigned>(out[0]), 0xE900u);

  EXPECT_EQ(convert_encoding(encoding_utf8, "A", encoding_utf16be, out), 1u);
  EXPECT_EQ(out, std::wstring(1, static_cast<wchar_t>(0x4100)));

  // U+1F600 is the pair D83D DE00 in UTF-16.
  EXPECT_EQ(convert_encoding(encoding_utf8, "\xF0\x9F\x98\x80", encoding_utf16be, out), 2u);
  ASSERT_EQ(out.size(), 2u);
  // Each surrogate is swapped on its own: D83D gives 3DD8 and DE00 gives 00DE.
  EXPECT_EQ(static_cast<unsigned>(out[0]), 0x3DD8u);
  EXPECT_EQ(static_cast<unsigned>(out[1]), 0x00DEu);
}

TEST(ConvertEncoding, EmptyInputClearsTheOutput) {
  // Empty input clears out and returns 0 even for sources such as 3 and 9 that the next test shows
  // are refused with non-empty input.
  for (encoding_t source : {0u, 1u, 3u, 9u}) {
    std::wstring out = L"old";
    EXPECT_EQ(convert_encoding(source, std::string(), encoding_utf16le, out), 0u);
    EXPECT_TRUE(out.empty());
  }
}

TEST(ConvertEncoding, UnsupportedTargetOrSourceLeavesTheOutput) {
  // Only the two UTF-16 orders serve as targets; anything else returns 0 and keeps "old".
  for (encoding_t target : {0u, 1u, 2u, 7u}) {
    std::wstring out = L"old";
    EXPECT_EQ(convert_encoding(encoding_utf8, "abc", target, out), 0u) << target;
    EXPECT_EQ(out, L"old");
  }
  for (encoding_t source : {3u, 4u, 9u}) {
    std::wstring out = L"old";
    EXPECT_EQ(convert_encoding(source, "abc", encoding_utf16le, out), 0u) << source;
    EXPECT_EQ(out, L"old");
  }
}

TEST(MultiByteToWide, MeasuresConvertsAndRefuses) {
  const char bytes[] = "h\xC3\xA9llo";
  // With no buffer it returns the units needed: six bytes with one two-byte é make five.
  EXPECT_EQ(multi_byte_to_wide(encoding_utf8, bytes, 6, nullptr, 0), 5);
  wchar_t out[5] = {};
  EXPECT_EQ(multi_byte_to_wide(encoding_utf8, bytes, 6, out, 5), 5);
  EXPECT_EQ(std::wstring(out, 5), L"h\u00E9llo");
  // Null input, zero length, unknown encoding 7 and UTF-16 as a source each give 0.
  EXPECT_EQ(multi_byte_to_wide(encoding_utf8, nullptr, 6, nullptr, 0), 0);
  EXPECT_EQ(multi_byte_to_wide(encoding_utf8, bytes, 0, nullptr, 0), 0);
  EXPECT_EQ(multi_byte_to_wide(7, bytes, 6, nullptr, 0), 0);
  EXPECT_EQ(multi_byte_to_wide(encoding_utf16le, bytes, 6, nullptr, 0), 0);
  // Negative sizes would let the conversion run past the buffers.
  EXPECT_EQ(multi_byte_to_wide(encoding_utf8, bytes, -1, nullptr, 0), 0);
  EXPECT_EQ(multi_byte_to_wide(encoding_utf8, bytes, 6, out, -1), 0);
}

}  // namespace
}  // namespace tavrenso
