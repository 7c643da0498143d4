/*
 * Tests the text conversions in platform/text.h: UTF-8 and UTF-16 to and from wide strings, and
 * Windows-style paths mapped to POSIX paths. Bytes that do not decode become the escape 0xDC00
 * plus the byte value and encode back to the same byte. Wide characters with no UTF-8 form encode
 * as U+FFFD. The path test requires map_windows_path and native_path to agree on every case,
 * including failures.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/detail/win32.h"
#include "platform/kernel.h"
#include "platform/text.h"

namespace {

TEST(Utf8, DecodesAndEncodesEveryPlane) {
  // One sequence of each UTF-8 length, so the four-byte one must decode to a single wide character
  // above U+FFFF, not to a pair.
  const std::string bytes = "a\xc3\xb6\xe4\xb8\xad\xf0\x9f\x98\x80";  // a ö 中 😀
  const std::wstring text = platform::from_utf8(bytes);
  EXPECT_EQ(text, (std::wstring{L'a', 0xF6, 0x4E2D, 0x1F600}));
  EXPECT_EQ(platform::to_utf8(text), bytes);
}

TEST(Utf8, InvalidBytesSurviveTheRoundTrip) {
  const std::string samples[] = {
      "\xff",
      "name\x80.png",
      "\xc3",              // cut-off sequence
      "\xc0\xaf",          // overlong
      "\xed\xa0\x80",      // encoded surrogate
      "\xf4\x90\x80\x80",  // beyond U+10FFFF
      "\xe4\xb8",          // cut-off three-byte sequence
      "ok\xe4\xb8\xad\xfe\xc3\xa4",
  };
  for (const std::string& s : samples) {
    const std::wstring w = platform::from_utf8(s);
    // Escapes use only 0xDC80 to 0xDCFF (bytes 0x80 and up), so any unit from 0xD800 to 0xDC7F
    // would be a surrogate the decoder let through.
    for (wchar_t c : w) EXPECT_FALSE(c >= 0xD800 && c < 0xDC80) << "unescaped surrogate";
    EXPECT_EQ(platform::to_utf8(w), s);
  }
  EXPECT_EQ(platform::from_utf8("a\xff"), (std::wstring{L'a', 0xDCFF}));
  // An overlong form is not decoded; each of its bytes is escaped on its own, 0xC0 becoming
  // 0xDCC0.
  EXPECT_EQ(platform::from_utf8("\xc0\xaf"), (std::wstring{0xDCC0, 0xDCAF}));
}

TEST(Utf8, UnencodableCharactersBecomeReplacement) {
  // A surrogate value outside the escape range, given to to_utf8 directly, becomes the three bytes
  // of U+FFFD.
  for (const wchar_t surrogate : {0xD800, 0xDBFF, 0xDC00, 0xDFFF})
    EXPECT_EQ(platform::to_utf8(std::wstring{surrogate}), "\xef\xbf\xbd") << std::hex << surrogate;
  EXPECT_EQ(platform::to_utf8(std::wstring{0xD7FF, 0xE000}), "\xed\x9f\xbf\xee\x80\x80");  // their neighbours stay
  // Values above U+10FFFF are replaced in the same way.
  EXPECT_EQ(platform::to_utf8(std::wstring{static_cast<wchar_t>(0x110000)}), "\xef\xbf\xbd");
}

TEST(Utf16, JoinsAndSplitsSurrogatePairs) {
  // The first and last pairs, the last unit alone, and lone surrogates at the ends of their ranges.
  const std::u16string units = {u'a', 0xD83D, 0xDE00, 0xD800, u'b', 0xDC00, 0xD800, 0xDC00,
                                0xDBFF, 0xDFFF, 0xFFFF, 0xDFFF, 0xDBFF, u'c', 0xDBFF};
  // A high unit followed by a low unit joins into one character, for example 0xD83D 0xDE00 to
  // 0x1F600 and 0xDBFF 0xDFFF to 0x10FFFF. Unpaired units pass through unchanged, so to_utf16
  // restores the exact input.
  const std::wstring text = platform::from_utf16(units);
  EXPECT_EQ(text, (std::wstring{L'a', 0x1F600, 0xD800, L'b', 0xDC00, 0x10000, 0x10FFFF, 0xFFFF, 0xDFFF, 0xDBFF,
                                L'c', 0xDBFF}));
  EXPECT_EQ(platform::to_utf16(text), units);
}

// One mapping case: the expected POSIX string, which is empty when the mapping fails, and the
// error code.
struct path_case {
  std::wstring windows;
  std::string posix;
  DWORD error;
};

TEST(NativePath, MapsWindowsFormsToPosix) {
  const path_case cases[] = {
      {L"C:\\data\\a.png", "/data/a.png", ERROR_SUCCESS},
      {L"c:/data/a.png", "/data/a.png", ERROR_SUCCESS},
      {L"C:", "/", ERROR_SUCCESS},
      {L"C:\\", "/", ERROR_SUCCESS},
      {L"C:rel\\x", "rel/x", ERROR_SUCCESS},
      {L"\\tmp\\x", "/tmp/x", ERROR_SUCCESS},
      {L"dir\\sub\\x.png", "dir/sub/x.png", ERROR_SUCCESS},
      {L"\\\\?\\C:\\x", "/x", ERROR_SUCCESS},
      {L"\\\\.\\D:\\x", "/x", ERROR_SUCCESS},
      {L"\\\\?\\C:", "/", ERROR_SUCCESS},
      {L"Gr\u00F6\u00DFe\\\xDCFF.png", "Gr\xc3\xb6\xc3\x9f" "e/\xff.png", ERROR_SUCCESS},
      {L"\\\\server\\C$\\x", "", ERROR_BAD_NETPATH},
      {L"\\\\server\\share\\x", "", ERROR_BAD_NETPATH},
      {L"//server/C$/x", "", ERROR_BAD_NETPATH},
      {L"\\\\?\\UNC\\srv\\D$\\x", "", ERROR_BAD_NETPATH},
      {L"\\\\.\\pipe\\x", "", ERROR_INVALID_NAME},
      {L"", "", ERROR_PATH_NOT_FOUND},
  };
  for (const path_case& c : cases) {
    // Seeded with junk so that a failed mapping is seen to leave the output empty.
    std::string mapped = "junk";
    EXPECT_EQ(platform::map_windows_path(c.windows, mapped), c.error) << c.posix;
    EXPECT_EQ(mapped, c.posix);
    // native_path gives the same string, which is empty wherever the mapping fails.
    EXPECT_EQ(platform::native_path(c.windows), c.posix);
  }
}

}  // namespace
