/*
 * Tests MultiByteToWideChar for UTF-8, UTF-7 and CP_ACP: measuring then converting, error codes
 * for bad arguments, replacement of invalid UTF-8, and UTF-7 decoding. convert makes both calls
 * and checks that the second fills exactly the measured count.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/kernel.h"

namespace {

// The first call, with no output, measures. The string is then sized to n and filled. When n is 0
// the result is empty.
std::wstring convert(UINT cp, const std::string& bytes, DWORD flags = 0) {
  const int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()),
                                    nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  if (n > 0) {
    EXPECT_EQ(MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()),
                                  out.data(), n),
              n);
  }
  return out;
}

TEST(MultiByteToWideChar, MeasuresThenConverts) {
  const char text[] = "Gr\xc3\xb6\xc3\x9f" "e";  // Größe
  // "Größe" is 7 bytes but 5 characters. With count -1 the NUL is counted too, which gives 6.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, 7, nullptr, 0), 5);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0), 6);  // with the NUL
  wchar_t out[8] = {};
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, out, 6), 6);
  EXPECT_EQ(std::wstring(out), L"Größe");
  // CP_ACP decodes as UTF-8 here.
  EXPECT_EQ(convert(CP_ACP, text), L"Größe");
  // A BOM is kept as U+FEFF, and an embedded NUL passes through when the count is explicit.
  EXPECT_EQ(convert(CP_UTF8, "\xef\xbb\xbfx"), (std::wstring{0xFEFF, L'x'}));
  EXPECT_EQ(convert(CP_UTF8, std::string("a\0b", 3)), std::wstring(L"a\0b", 3));
  // U+1F600 comes out as a single wchar_t, so the result has length 1.
  EXPECT_EQ(convert(CP_UTF8, "\xf0\x9f\x98\x80"), std::wstring(1, wchar_t(0x1F600)));
}

TEST(MultiByteToWideChar, RefusesBadCallsWithTheirErrors) {
  wchar_t out[4] = {L'#', L'#', L'#', L'#'};
  struct bad_call {
    UINT cp;
    const char* bytes;
    int count;
    wchar_t* out;
    int capacity;
    DWORD error;
  };
  // Output too small, even by just the NUL, gives ERROR_INSUFFICIENT_BUFFER. Other code pages, a
  // zero count, null input, a count below -1, a capacity without a buffer and a negative capacity
  // give ERROR_INVALID_PARAMETER.
  const bad_call calls[] = {
      {CP_UTF8, "abcde", 5, out, 4, ERROR_INSUFFICIENT_BUFFER},
      {CP_UTF7, "abcde", 5, out, 4, ERROR_INSUFFICIENT_BUFFER},
      {CP_UTF8, "abc", -1, out, 3, ERROR_INSUFFICIENT_BUFFER},  // no room for the NUL
      {65026, "abc", 3, nullptr, 0, ERROR_INVALID_PARAMETER},
      {1252, "abc", 3, nullptr, 0, ERROR_INVALID_PARAMETER},
      {CP_UTF8, "abc", 0, nullptr, 0, ERROR_INVALID_PARAMETER},
      {CP_UTF8, nullptr, 3, nullptr, 0, ERROR_INVALID_PARAMETER},
      {CP_UTF8, "abc", -2, nullptr, 0, ERROR_INVALID_PARAMETER},
      {CP_UTF8, "abc", 3, nullptr, 4, ERROR_INVALID_PARAMETER},
      {CP_UTF8, "abc", 3, out, -1, ERROR_INVALID_PARAMETER},
  };
  for (const bad_call& c : calls) {
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(c.cp, 0, c.bytes, c.count, c.out, c.capacity), 0) << c.cp;
    EXPECT_EQ(GetLastError(), c.error) << c.cp << " " << c.count;
  }
  SetLastError(0);
  // MB_ERR_INVALID_CHARS is refused with UTF-7 as ERROR_INVALID_FLAGS.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF7, MB_ERR_INVALID_CHARS, "a", 1, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

// A stray byte becomes one U+FFFD, and a cut-off sequence also one, even when followed by "x". The
// overlong pair gives two, the surrogate encoding three and the value beyond U+10FFFF four, one
// per byte.
TEST(MultiByteToWideChar, ReplacesInvalidUtf8LikeWindows) {
  const std::wstring fffd(1, wchar_t(0xFFFD));
  EXPECT_EQ(convert(CP_UTF8, "a\xff" "b"), L"a" + fffd + L"b");
  EXPECT_EQ(convert(CP_UTF8, "\xe2\x82"), fffd);  // cut off: one replacement
  EXPECT_EQ(convert(CP_UTF8, "\xe2\x82x"), fffd + L"x");
  EXPECT_EQ(convert(CP_UTF8, "\xc0\xaf"), fffd + fffd);
  EXPECT_EQ(convert(CP_UTF8, "\xed\xa0\x80"), fffd + fffd + fffd);
  EXPECT_EQ(convert(CP_UTF8, "\xf4\x90\x80\x80"), fffd + fffd + fffd + fffd);

  SetLastError(0);
  // With MB_ERR_INVALID_CHARS any invalid byte fails the whole call with
  // ERROR_NO_UNICODE_TRANSLATION, while valid input still measures normally.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xff", 2, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "ab", 2, nullptr, 0), 2);
}

TEST(MultiByteToWideChar, DecodesUtf7) {
  // "+" opens a base64 run of UTF-16 units, and "-" or a non-base64 character closes it. "+-" is a
  // literal plus, and a "-" outside a run stays as it is.
  EXPECT_EQ(convert(CP_UTF7, "A+ImIDkQ."), L"A\u2262\u0391.");
  EXPECT_EQ(convert(CP_UTF7, "Hi Mom -+Jjo--!"), L"Hi Mom -\u263A-!");
  EXPECT_EQ(convert(CP_UTF7, "+ZeVnLIqe-"), L"\u65E5\u672C\u8A9E");
  EXPECT_EQ(convert(CP_UTF7, "1 +- 1"), L"1 + 1");
  // Two surrogate units in one run join into one character.
  EXPECT_EQ(convert(CP_UTF7, "+2D3eAA-"), std::wstring(1, wchar_t(0x1F600)));  // surrogate pair
  EXPECT_EQ(convert(CP_UTF7, "x+AGEAYgBj"), L"xabc");  // shift open at the end
  // A byte above 0x7F is not UTF-7 and becomes U+FFFD.
  EXPECT_EQ(convert(CP_UTF7, "\xc3"), std::wstring(1, wchar_t(0xFFFD)));
  // Count -1 adds the NUL: 4 characters plus 1 gives 5.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF7, 0, "A+ImIDkQ.", -1, nullptr, 0), 5);
}

}  // namespace
