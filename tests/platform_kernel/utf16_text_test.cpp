/*
 * Tests the Win32-style kernel layer with char16_t text and files. It covers MultiByteToWideChar
 * and WideCharToMultiByte size queries, conversions and error codes, and crt::fopen and _wfopen
 * with byte, UTF-16 and Windows-form names. It also covers file_streambuf over a borrowed FILE*
 * and boost regex with unicode_wregex_traits. File tests work inside a temp_dir and create their
 * inputs with write_file. Failures are checked through errno or GetLastError, so cases that read
 * the error first clear it with SetLastError(0).
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <istream>
#include <string>

#include <gtest/gtest.h>

#include "kernel_test_support.h"
#include "platform/crt.h"
#include "platform/file_streambuf.h"
#include "platform/kernel.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace {

using kernel_test::temp_dir;
using kernel_test::write_file;

TEST(Utf16CodePages, SizeQueryThenConversionInUnits) {
  const char text[] = "a\xC3\xA4\xF0\x9F\x98\x80";  // a, U+00E4, U+1F600
  // With count 7 the terminator is not counted: 1 + 1 + 2 units = 4, because the four-byte
  // sequence becomes a surrogate pair.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, 7, static_cast<char16_t*>(nullptr), 0), 4);
  // With -1 the terminator is counted, and CP_ACP gives the same count here as UTF-8 does at the
  // next call.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, static_cast<char16_t*>(nullptr), 0), 5);
  char16_t units[5] = {};
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, units, 5), 5);
  EXPECT_EQ(std::u16string(units), u"a\u00e4\U0001F600");
  SetLastError(0);
  // Capacity 3 holds 'a' and U+00E4 but not both units of the pair, so the call reports 0 and
  // ERROR_INSUFFICIENT_BUFFER, not a partial count.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, 7, units, 3), 0);  // the pair does not fit
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF7, 0, "+2D3eAA-", 8, units, 2), 2);
  EXPECT_EQ(units[0], 0xD83D);
  EXPECT_EQ(units[1], 0xDE00);

  char bytes[8] = {};
  // 1 byte for 'a', 4 for U+1F600 and 1 for the terminator gives 6.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a\U0001F600", -1, nullptr, 0, nullptr, nullptr), 6);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a\U0001F600", -1, bytes, 6, nullptr, nullptr), 6);
  EXPECT_STREQ(bytes, "a\xF0\x9F\x98\x80");
  // Count 2 leaves out the terminator, so the output has no null and is compared by length.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF7, 0, u"a{", 2, bytes, 8, nullptr, nullptr), 6);
  EXPECT_EQ(std::string(bytes, 6), "a+AHs-");
}

TEST(Utf16CodePages, RefusesBadCallsWithTheirErrors) {
  char bytes[4];
  BOOL used = 0;
  // Each row must return 0 and set its error. Count 0 or below -1, a null source, a null output
  // with nonzero capacity, and a default character or used-default flag with UTF-8 each give
  // ERROR_INVALID_PARAMETER. Flag 0x80 gives ERROR_INVALID_FLAGS.
  const struct {
    UINT cp;
    DWORD flags;
    const char16_t* units;
    int count;
    char* out;
    int capacity;
    const char* default_char;
    BOOL* used_default;
    DWORD error;
  } calls[] = {
      {CP_UTF8, 0, u"abcde", 5, bytes, 4, nullptr, nullptr, ERROR_INSUFFICIENT_BUFFER},
      {CP_UTF7, 0, u"{", 1, bytes, 4, nullptr, nullptr, ERROR_INSUFFICIENT_BUFFER},  // "+AHs-"
      {1252, 0, u"a", 1, nullptr, 0, nullptr, nullptr, ERROR_INVALID_PARAMETER},
      {CP_UTF8, 0, nullptr, 1, nullptr, 0, nullptr, nullptr, ERROR_INVALID_PARAMETER},
      {CP_UTF8, 0, u"a", 0, nullptr, 0, nullptr, nullptr, ERROR_INVALID_PARAMETER},
      {CP_UTF8, 0, u"a", -2, nullptr, 0, nullptr, nullptr, ERROR_INVALID_PARAMETER},
      {CP_UTF8, 0, u"a", 1, nullptr, 4, nullptr, nullptr, ERROR_INVALID_PARAMETER},
      {CP_UTF8, 0, u"a", 1, nullptr, 0, "?", nullptr, ERROR_INVALID_PARAMETER},
      {CP_UTF8, 0, u"a", 1, nullptr, 0, nullptr, &used, ERROR_INVALID_PARAMETER},
      {CP_UTF8, 0x80, u"a", 1, nullptr, 0, nullptr, nullptr, ERROR_INVALID_FLAGS},
  };
  for (const auto& c : calls) {
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(c.cp, c.flags, c.units, c.count, c.out, c.capacity, c.default_char, c.used_default), 0);
    EXPECT_EQ(GetLastError(), c.error) << c.cp << " " << c.count;
  }
  SetLastError(0);
  // This code page is refused on the decoding side as well.
  EXPECT_EQ(MultiByteToWideChar(65026, 0, "a", 1, static_cast<char16_t*>(nullptr), 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(StreamOpens, ReadingOpensOnlyRegularFilesAndNeverBlocks) {
  temp_dir dir;
  write_file(dir / "file", "abc");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0666), 0);
  alarm(20);  // a blocking open would hang; the alarm ends the program instead
  // A directory, a FIFO and a character device. Each must be refused in every read mode with
  // EACCES and ERROR_ACCESS_DENIED.
  for (const std::string& name : {dir.path(), dir / "fifo", std::string("/dev/zero")}) {
    for (const char* mode : {"r", "rb", "r+b"}) {
      errno = 0;
      EXPECT_EQ(crt::fopen(name.c_str(), mode), nullptr) << name << " " << mode;
      EXPECT_EQ(errno, EACCES);
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
      std::u16string wide;
      // Widening byte by byte matches UTF-8 decoding only while the path is ASCII.
      for (char c : name) wide += static_cast<char16_t>(c);
      EXPECT_EQ(_wfopen(wide.c_str(), u"rb"), nullptr) << name;
      EXPECT_EQ(_wfopen(kernel_test::windows_form(name).c_str(), L"rb"), nullptr) << name;
    }
  }
  // Cancels the pending alarm once every open has returned.
  alarm(0);
  FILE* f = crt::fopen((dir / "file").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  f = crt::fopen("/dev/null", "wb");  // writing to a device is left as it was
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // An empty mode string is refused with EINVAL.
  EXPECT_EQ(crt::fopen((dir / "file").c_str(), ""), nullptr);
  EXPECT_EQ(errno, EINVAL);
}

TEST(StreamOpens, NamesAsBytesAndAsUtf16) {
  temp_dir dir;
  const std::string raw = dir / "bad\xFF name";  // not UTF-8: taken byte for byte
  write_file(raw, "raw");
  // The UTF-8 bytes of U+00E4 and U+1F600, so the UTF-16 name at the _wfopen below must resolve to
  // this file.
  write_file(dir / "\xC3\xA4\xF0\x9F\x98\x80", "wide");
  FILE* f = crt::fopen(raw.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  std::u16string wide;
  for (char c : dir.path()) wide += static_cast<char16_t>(c);
  f = _wfopen((wide + u"/\u00e4\U0001F600").c_str(), u"rb");
  ASSERT_NE(f, nullptr);
  char got[8] = {};
  // The file written above holds the 4 bytes "wide".
  EXPECT_EQ(std::fread(got, 1, sizeof got, f), 4u);
  std::fclose(f);
  // A lone surrogate has no UTF-8 form, so the name cannot mean that file.
  EXPECT_EQ(_wfopen((wide + u"/\u00e4\xD83D").c_str(), u"wb"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  // No file with a byte form of the surrogate was created either.
  EXPECT_EQ(access((dir / "\xC3\xA4\xED\xA0\xBD").c_str(), F_OK), -1);
  // Windows form: backslashes and a drive.
  std::u16string windows = u"C:";
  // Turns the POSIX path into "C:" plus backslashes, which the path mapping turns back into the
  // same POSIX directory.
  for (char c : dir.path()) windows += c == '/' ? u'\\' : static_cast<char16_t>(c);
  f = _wfopen((windows + u"\\new").c_str(), u"wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // The file created through the Windows form exists at the POSIX path.
  EXPECT_EQ(access((dir / "new").c_str(), F_OK), 0);
}

TEST(FileStreambuf, SeeksReadsWritesAndNeverCloses) {
  temp_dir dir;
  write_file(dir / "f", "0123456789");
  FILE* f = std::fopen((dir / "f").c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  {
    // The buffer borrows f; the fseek after the block shows it does not close f.
    platform::file_streambuf buffer(f);
    std::iostream io(&buffer);
    io.seekg(0, std::ios_base::end);
    EXPECT_EQ(io.tellg(), 10);
    // From the end at 10, -3 moves to offset 7, so the next character read is '7'.
    io.seekg(-3, std::ios_base::cur);
    char c = 0;
    io.get(c);
    EXPECT_EQ(c, '7');
    // Seeking the put position after a read switches to writing at offset 2; the two bytes leave
    // tellp at 4.
    io.seekp(2);
    io.write("ab", 2);
    EXPECT_EQ(io.tellp(), 4);
    io.seekg(0);
    std::string all(10, '\0');
    // Reading from 0 must see the bytes just written, so the switch back from writing keeps them.
    io.read(all.data(), 10);
    EXPECT_EQ(all, "01ab456789");
    EXPECT_EQ(io.get(), std::char_traits<char>::eof());
  }
  EXPECT_EQ(std::fseek(f, 0, SEEK_SET), 0);  // still open after the buffer is gone
  EXPECT_EQ(std::fclose(f), 0);

  // Bytes the file refuses make the next seek fail.
  f = std::fopen("/dev/full", "wb");
  ASSERT_NE(f, nullptr);
  {
    platform::file_streambuf buffer(f);
    std::ostream out(&buffer);
    // The write itself is not checked; the bytes /dev/full refuses show up only as pubseekoff
    // returning streampos(-1).
    out.write("abc", 3);
    EXPECT_EQ(out.rdbuf()->pubseekoff(0, std::ios_base::beg, std::ios_base::out), std::streampos(-1));
  }
  std::fclose(f);
}

TEST(Utf16Regex, UnitsWidenedOneByOneMatchUnicodeLettersAndAsciiHexDigits) {
  const std::u16string units = u"\\u00e9\\\u00e9\\u\uff11\\\U0001F600";
  const std::wstring wide(units.begin(), units.end());  // the pair stays two units
  const platform::wregex pattern(L"\\\\u([[:xdigit:]]{1,4})|\\\\([[:alpha:]\"\\\\/]{1})");
  std::wstring found;
  using iterator = boost::regex_iterator<std::wstring::const_iterator, wchar_t, platform::unicode_wregex_traits>;
  // Each match is recorded as "x" plus the hex digits or "a" plus the escaped character. The final
  // backslash is followed by a high-surrogate unit, which is no letter, so it yields no match.
  for (iterator it(wide.begin(), wide.end(), pattern); it != iterator(); ++it)
    found += (*it)[1].matched ? L"x" + (*it)[1].str() + L";" : L"a" + (*it)[2].str() + L";";
  // A non-ASCII letter is a letter; a full-width digit is no hexadecimal digit.
  EXPECT_EQ(found, L"x00e9;a\u00e9;au;");
}

}  // namespace
