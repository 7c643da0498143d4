/*
 * Tests the error types. `win_os_error` keeps given text and falls back to a default only for
 * null, while one built from a system code carries the system message text. `hresult_error`
 * formats its code into a fixed-width message, `check_or_throw` throws a `win_os_error`, and
 * `last_os_error` reads the thread's last error.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/kernel.h"
#include "tavrenso/system/error.h"

namespace tavrenso {
namespace {

TEST(WinOsError, TextConstructorsKeepTheTextAndDefaultOnlyForNull) {
  EXPECT_STREQ(win_os_error(static_cast<const char*>(nullptr)).what(), "an unknown error has occurred");
  // Empty text stays empty; only a null pointer gets the default.
  EXPECT_STREQ(win_os_error("").what(), "");
  EXPECT_STREQ(win_os_error(std::string("from a string")).what(), "from a string");
  EXPECT_STREQ(hresult_error().what(), "an unknown error has occurred");
}

TEST(HresultError, TextHasEightUpperCaseHexDigits) {
  const struct {
    std::uint32_t code;
    const char* text;
  } cases[] = {
      {0x80070002u, "an exception has occurred. HRESULT: 0x80070002"},
      {0u, "an exception has occurred. HRESULT: 0x00000000"},
      {0x8000FFFFu, "an exception has occurred. HRESULT: 0x8000FFFF"},
      {0xABCu, "an exception has occurred. HRESULT: 0x00000ABC"},
  };
  for (const auto& c : cases) {
    // The code is passed as signed, so 0x80070002 is negative yet still printed as its unsigned
    // hex.
    const hresult_error e(static_cast<std::int32_t>(c.code));
    EXPECT_STREQ(e.what(), c.text);
    // A 38-character prefix plus eight zero-padded digits gives 46 for every code, e.g. 0xABC
    // prints as 0x00000ABC.
    EXPECT_EQ(std::strlen(e.what()), 46u);
  }
}

TEST(WinOsError, CodeGivesTheSystemTextUntrimmed) {
  char* raw = nullptr;
  // The expectation is fetched from FormatMessageA for the same code, so the compare is against
  // whatever the system gives, trailing line break included.
  const DWORD n = FormatMessageA(0x1300, nullptr, ERROR_FILE_NOT_FOUND, LANG_USER_DEFAULT,
                                 reinterpret_cast<LPSTR>(&raw), 0, nullptr);
  ASSERT_NE(n, 0u);
  const std::string expected(raw);
  // The buffer FormatMessageA allocated is released with LocalFree once copied.
  LocalFree(raw);
  EXPECT_STREQ(win_os_error(static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND)).what(), expected.c_str());
  EXPECT_FALSE(expected.empty());
}

TEST(WinOsError, CodeWithoutSystemTextGivesEmptyMessage) {
  // A code with no system message gives an empty text, not the default one.
  EXPECT_STREQ(win_os_error(0xDEADBEEFu).what(), "");
}

TEST(CheckOrThrow, ThrowsTheGivenTextOnlyWhenFalse) {
  EXPECT_NO_THROW(check_or_throw(true, "never seen"));
  EXPECT_NO_THROW(check_or_throw(true, nullptr));
  const char* text = "'WICBase::factory' failed while: (factory_ != 0) == false";
  try {
    check_or_throw(false, text);
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), text);
    // The dynamic_cast shows the thrown object is a win_os_error or derives from it.
    EXPECT_NE(dynamic_cast<const win_os_error*>(&e), nullptr);
  }
}

TEST(WinOsError, CopiesReportTheSameText) {
  const hresult_error original(static_cast<std::int32_t>(0x80004005u));
  const hresult_error copy(original);
  EXPECT_STREQ(copy.what(), original.what());
  // Copying into the base type keeps the formatted text.
  const win_os_error base_copy(original);
  EXPECT_STREQ(base_copy.what(), original.what());
  try {
    throw original;
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "an exception has occurred. HRESULT: 0x80004005");
  }
}

TEST(LastOsError, ReadsTheThreadsLastError) {
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_EQ(last_os_error(), ERROR_ACCESS_DENIED);
}

}  // namespace
}  // namespace tavrenso
