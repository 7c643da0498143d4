/*
 * Tests the error layer: FormatMessageA system texts in an allocated or caller buffer, LocalAlloc
 * and LocalFree, a per-thread last error, and the mapping from errno values to error codes.
 * system_text wraps the allocate-buffer form of FormatMessageA, checks that the returned count
 * equals the string length, and frees the buffer.
 */
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/detail/win32.h"
#include "platform/kernel.h"

namespace {

// Returns the text for code, or an empty string when FormatMessageA returns 0, in which case
// buffer must still be null. If length is given, it receives the raw count.
std::string system_text(DWORD code, DWORD* length = nullptr) {
  LPSTR buffer = nullptr;
  const DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM,
      nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
  if (length) *length = n;
  if (n == 0) {
    EXPECT_EQ(buffer, nullptr);
    return {};
  }
  std::string text(buffer);
  EXPECT_EQ(text.size(), n);
  EXPECT_EQ(LocalFree(buffer), nullptr);
  return text;
}

// Every listed code must have a single-line text ending in CR LF, so the only newline is the last
// character.
TEST(FormatMessageA, GivesTextsEndingInALineBreak) {
  const DWORD codes[] = {ERROR_SUCCESS,          ERROR_FILE_NOT_FOUND,  ERROR_PATH_NOT_FOUND,
                         ERROR_ACCESS_DENIED,    ERROR_FILE_EXISTS,     ERROR_DISK_FULL,
                         ERROR_TOO_MANY_OPEN_FILES, ERROR_FILENAME_EXCED_RANGE,
                         ERROR_INVALID_PARAMETER, ERROR_BAD_NETPATH,  ERROR_INVALID_NAME,
                         ERROR_CANT_RESOLVE_FILENAME};
  for (DWORD code : codes) {
    const std::string text = system_text(code);
    ASSERT_GT(text.size(), 2u) << code;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << code;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << code;
  }
  EXPECT_EQ(system_text(ERROR_FILE_NOT_FOUND), "The file does not exist.\r\n");
  EXPECT_NE(system_text(ERROR_FILE_NOT_FOUND), system_text(ERROR_PATH_NOT_FOUND));
}

// An unknown code yields count 0 and leaves ERROR_MR_MID_NOT_FOUND as the last error. n starts at
// 99 so that the write of 0 can be seen.
TEST(FormatMessageA, UnknownCodeGivesZero) {
  DWORD n = 99;
  SetLastError(0);
  EXPECT_EQ(system_text(0x12345678u, &n), "");
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
}

// An 8-byte buffer is too small for the file-not-found text, so the call fails with
// ERROR_INSUFFICIENT_BUFFER instead of truncating. A 128-byte buffer receives the whole text.
TEST(FormatMessageA, CopiesIntoACallerBuffer) {
  char small[8];
  SetLastError(0);
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, small,
                           sizeof small, nullptr),
            0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  char big[128];
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0,
                                 big, sizeof big, nullptr);
  EXPECT_EQ(std::string(big, n), "The file does not exist.\r\n");
  // Only system texts exist here.
  EXPECT_EQ(FormatMessageA(0x400 /* from string */, "x", 0, 0, big, sizeof big, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(LocalAlloc, ZeroFillsAndFreesToNull) {
  auto p = static_cast<unsigned char*>(LocalAlloc(LMEM_ZEROINIT, 64));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0);
  EXPECT_EQ(LocalFree(p), nullptr);
  EXPECT_EQ(LocalFree(nullptr), nullptr);
}

// A new thread starts at ERROR_SUCCESS, and its own SetLastError does not reach the main thread's
// value.
TEST(LastError, IsKeptPerThread) {
  SetLastError(ERROR_FILE_EXISTS);
  DWORD other = 1;
  std::thread([&] {
    other = GetLastError();
    SetLastError(ERROR_ACCESS_DENIED);
  }).join();
  EXPECT_EQ(other, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
}

// Several errno values share one code; for example EACCES, EPERM and EISDIR all give 5, and ENOSPC
// and EDQUOT both give 112.
TEST(LastError, MapsErrnoValues) {
  const std::pair<int, DWORD> map[] = {
      {ENOENT, 2},  {ENOTDIR, 3}, {EACCES, 5},   {EPERM, 5},     {EISDIR, 5},
      {ENOSPC, 112}, {EEXIST, 80}, {ENAMETOOLONG, 206}, {EMFILE, 4}, {ENFILE, 4},
      {ELOOP, 1921}, {EROFS, 19}, {EINVAL, 87},  {ENOTEMPTY, 145}, {EBUSY, 32},
      {ETXTBSY, 32}, {EIO, 31},   {EDQUOT, 112}, {EXDEV, 17},
  };
  for (const auto& [err, code] : map)
    EXPECT_EQ(platform::win32_error_from_errno(err), code) << std::strerror(err);
}

}  // namespace
