/*
 * Tests append_file, which copies a stdio stream from a given byte offset to its end onto another
 * stream and returns the number of bytes copied. Read failures, files shorter than the skip, and
 * write failures are thrown as win_os_error with fixed texts. The fixture writes bytes into
 * tmpfile streams, copies them into a fresh tmpfile and reads the output back from its start.
 */
#include "tavrenso/icon/file_copy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "support/temp_dir.h"
#include "tavrenso/system/error.h"

namespace {

namespace fs = std::filesystem;

struct closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, closer>;

class copy_test : public ::testing::Test {
 protected:
  // A file holding bytes, read from a position other than its start.
  file_ptr make(const std::string& bytes) {
    file_ptr in(std::tmpfile());
    // After the write the stream sits at its end. Because the copies still match, append_file
    // positions the input itself rather than reading from the current position.
    std::fwrite(bytes.data(), 1, bytes.size(), in.get());
    return in;
  }
  std::string copy(std::uint64_t skip, const file_ptr& from, std::uint64_t* count = nullptr) {
    file_ptr out(std::tmpfile());
    const std::uint64_t n = tavrenso::append_file(out.get(), "the icon file", from.get(), skip);
    if (count) *count = n;
    std::rewind(out.get());
    std::string bytes;
    // fgetc yields an int so that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(out.get())) != EOF;) bytes += static_cast<char>(c);
    return bytes;
  }

  test_support::temp_dir scratch_;
  const fs::path dir_{scratch_.path()};
};

TEST_F(copy_test, AppendsEveryByte) {
  std::string bytes(200000, '\0');
  // Byte values i*7 cycle through many values, so a dropped or shifted byte breaks the comparison.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  std::uint64_t n = 0;
  EXPECT_EQ(copy(0, make(bytes), &n), bytes);
  EXPECT_EQ(n, bytes.size());
  // Skipping bmp_file_header_size drops the first 14 bytes, as the expected substring shows.
  EXPECT_EQ(copy(tavrenso::bmp_file_header_size, make(bytes), &n), bytes.substr(14));
  EXPECT_EQ(n, bytes.size() - 14);
  // A file exactly as long as the header copies nothing and is not an error. One byte less is
  // refused, as the next test shows.
  EXPECT_EQ(copy(tavrenso::bmp_file_header_size, make(std::string(14, 'x')), &n), "");
  EXPECT_EQ(n, 0u);
}

// The entry's temporary file must come back whole.
TEST_F(copy_test, UnreadableOrShortFileIsAnError) {
  // The stream is opened write-only, so the first read fails and the message starts with the
  // read-back text.
  file_ptr write_only(std::fopen((dir_ / "w").c_str(), "wb"));
  try {
    copy(0, write_only);
    FAIL() << "an unreadable file copied";
  } catch (const tavrenso::win_os_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("could not read back the temporary image file", 0), 0u) << e.what();
  }
  try {
    copy(tavrenso::bmp_file_header_size, make(std::string(13, 'x')));
    FAIL() << "a 13-byte bitmap file copied";
  } catch (const tavrenso::win_os_error& e) {
    EXPECT_STREQ(e.what(), "the temporary bitmap file is shorter than a bitmap file header");
  }
}

TEST_F(copy_test, FullOutputIsAnError) {
  // Every write to /dev/full fails with ENOSPC. The error text appends the system message to
  // "could not write" and the target name.
  file_ptr full(std::fopen("/dev/full", "wb"));
  ASSERT_TRUE(full);
  const file_ptr from = make(std::string(300000, 'x'));
  try {
    tavrenso::append_file(full.get(), "the icon file", from.get(), 0);
    FAIL() << "bytes went nowhere without an error";
  } catch (const tavrenso::win_os_error& e) {
    EXPECT_STREQ(e.what(), "could not write the icon file: No space left on device");
  }
}

}  // namespace
