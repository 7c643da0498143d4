/*
 * Tests the file helpers against a real temporary folder: status flags, sizes, deleting, opening
 * by numeric or text mode, random names and temporary files. The fixture sets up entries through
 * POSIX calls and standard streams on plain paths, and hands the code under test `wpath_t` values
 * made from the same names with from_utf8. Each check therefore compares a helper with what the
 * file system plainly holds.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/text.h"
#include "support/temp_dir.h"
#include "tavrenso/system/error.h"
#include "tavrenso/system/file.h"

namespace tavrenso {
namespace {

// Each test gets a fresh temp_dir; dir_ is declared after scratch_ so the reference binds to an
// already built path.
class FileTest : public ::testing::Test {
 protected:
  std::string posix(const std::string& name) const { return dir_ + "/" + name; }
  wpath_t path(const std::string& name) const { return wpath_t(platform::from_utf8(posix(name))); }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(posix(name), std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(posix(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  test_support::temp_dir scratch_;
  const std::string& dir_ = scratch_.path();
};

TEST_F(FileTest, RegularFileDirectoryAndMissingEntry) {
  write("f.bin", "12345");
  ASSERT_EQ(mkdir(posix("sub").c_str(), 0755), 0);
  const wpath_t file = path("f.bin"), dir = path("sub"), missing = path("none");

  // Mask 8 matches the regular file and 4 the directory, and a directory's size reads 0.
  EXPECT_TRUE(test_file_status(file, 8));
  EXPECT_FALSE(test_file_status(file, 4));
  EXPECT_EQ(file_size(file), 5u);

  EXPECT_TRUE(test_file_status(dir, 4));
  EXPECT_FALSE(test_file_status(dir, 8));
  EXPECT_EQ(file_size(dir), 0u);

  // Masks 0x1000, 0x1FFF and 0 hold for any existing entry, file or directory; a missing entry
  // fails every mask.
  for (std::uint16_t mask : {0x1000, 0x1FFF, 0x0}) {
    EXPECT_TRUE(test_file_status(file, mask)) << mask;
    EXPECT_TRUE(test_file_status(dir, mask)) << mask;
  }
  for (std::uint16_t mask : {0x0, 0x4, 0x8, 0x1000, 0x1FFF}) EXPECT_FALSE(test_file_status(missing, mask));
  EXPECT_EQ(file_size(missing), 0u);
  // An empty path and one wpath_t rejected for its '|' (so also empty) are both false.
  EXPECT_FALSE(test_file_status(wpath_t(), 0x1000));
  EXPECT_FALSE(test_file_status(wpath_t(L"bad|name"), 0x1000));
}

TEST_F(FileTest, StatusFlagsAndRecordUntouchedOnFailure) {
  write(".hidden", "");
  // The test expects a leading dot to set file_hidden and mode 0444 to set file_read_only.
  ASSERT_EQ(chmod(posix(".hidden").c_str(), 0444), 0);
  // Seeded with marker values, so the failure cases below can show nothing was written.
  file_status_t status{0xABCD, 1, 2};
  ASSERT_TRUE(get_file_status(path(".hidden").text().c_str(), status));
  EXPECT_EQ(status.flags & (file_regular | file_read_only | file_hidden),
            file_regular | file_read_only | file_hidden);
  EXPECT_EQ(status.flags & file_directory, 0);
  // The top four bits of flags stay clear.
  EXPECT_EQ(status.flags & 0xF000, 0);
  EXPECT_TRUE(test_file_status(path(".hidden"), file_regular | file_read_only));

  write("plain", "x");
  EXPECT_TRUE(test_file_status(path("plain"), 8));
  // Every bit in the mask must be set: the writable "plain" has file_regular but not
  // file_read_only, so this is false.
  EXPECT_FALSE(test_file_status(path("plain"), file_regular | file_read_only));

  file_status_t untouched{0xABCD, 1, 2};
  EXPECT_FALSE(get_file_status(nullptr, untouched));
  EXPECT_FALSE(get_file_status(path("none").text().c_str(), untouched));
  EXPECT_EQ(untouched.flags, 0xABCD);
  EXPECT_EQ(untouched.size_low, 1u);
  EXPECT_EQ(untouched.size_high, 2u);
}

TEST_F(FileTest, FifoIsNeitherFileNorDirectory) {
  ASSERT_EQ(mkfifo(posix("pipe").c_str(), 0644), 0);
  // A fifo exists (0x1000) yet matches neither 8 nor 4, and its size reads 0.
  EXPECT_TRUE(test_file_status(path("pipe"), 0x1000));
  EXPECT_FALSE(test_file_status(path("pipe"), 8));
  EXPECT_FALSE(test_file_status(path("pipe"), 4));
  EXPECT_EQ(file_size(path("pipe")), 0u);
}

TEST_F(FileTest, SizeBeyondFourGibibytes) {
  const int fd = open(posix("big").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // 5 GiB + 3 is 5368709123 bytes, beyond 32 bits, so both size halves must combine; ftruncate
  // makes the file sparse, using no disk.
  const off_t size = (off_t{5} << 30) + 3;  // sparse
  ASSERT_EQ(ftruncate(fd, size), 0);
  close(fd);
  EXPECT_EQ(file_size(path("big")), static_cast<std::uint64_t>(size));
  write("empty", "");
  EXPECT_EQ(file_size(path("empty")), 0u);
  EXPECT_TRUE(test_file_status(path("empty"), 8));
}

TEST_F(FileTest, DeleteFile) {
  // Null is accepted silently; deleting an already missing file throws with the same text as
  // ERROR_FILE_NOT_FOUND gives.
  EXPECT_NO_THROW(delete_file(nullptr));
  write("gone", "x");
  delete_file(path("gone").text().c_str());
  EXPECT_FALSE(test_file_status(path("gone"), 0x1000));
  try {
    delete_file(path("gone").text().c_str());
    FAIL() << "no exception";
  } catch (const win_os_error& e) {
    EXPECT_STREQ(e.what(), win_os_error(static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND)).what());
  }
}

TEST_F(FileTest, OpenFileModes) {
  // 5 gives "rb", 6 "wb", 12 "ab", 1 and 3 "r", and 4 alone "b".
  EXPECT_EQ(open_mode_text(5), L"rb");
  EXPECT_EQ(open_mode_text(6), L"wb");
  EXPECT_EQ(open_mode_text(1), L"r");
  EXPECT_EQ(open_mode_text(3), L"r");
  EXPECT_EQ(open_mode_text(12), L"ab");
  EXPECT_EQ(open_mode_text(4), L"b");

  EXPECT_FALSE(open_file(path("none"), 5));
  write("data", "old contents");
  {
    // Mode 6 truncates: "old contents" becomes "new" once out closes at the end of the block.
    file_t out = open_file(path("data"), 6);
    ASSERT_TRUE(out);
    std::fputs("new", out.get());
  }
  EXPECT_EQ(read("data"), "new");
  {
    // The text-mode overload opens the same file; only the three new bytes are there to read.
    file_t in = open_file(path("data"), std::wstring(L"rb"));
    ASSERT_TRUE(in);
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, in.get()), 3u);
  }
  // Opening with mode 6 creates a file that did not exist.
  file_t created = open_file(path("created"), 6);
  EXPECT_TRUE(created);
  EXPECT_TRUE(test_file_status(path("created"), 8));
  EXPECT_FALSE(open_file(wpath_t(), 5));
}

TEST(RandomFileName, LengthsAndAlphabets) {
  // Zero length or an empty alphabet gives an empty name; a one-letter alphabet just repeats it.
  EXPECT_TRUE(random_file_name(0).empty());
  EXPECT_TRUE(random_file_name(L"", 8).empty());
  EXPECT_EQ(random_file_name(L"Q", 5).text(), L"QQQQQ");
  const std::wstring alphabet = default_file_name_alphabet();
  EXPECT_EQ(alphabet, L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  // Fifty draws check that each name is 8 long and uses only the default alphabet.
  for (int i = 0; i < 50; ++i) {
    const wpath_t name = random_file_name(8);
    ASSERT_EQ(name.text().size(), 8u);
    EXPECT_EQ(name.text().find_first_not_of(alphabet), std::wstring::npos);
  }
}

TEST_F(FileTest, CreateTempFileIsNewAndOpen) {
  // The name is 8 random characters plus the suffix, placed in the given folder; the file is
  // created empty and left open.
  created_file first = create_temp_file(wpath_t(platform::from_utf8(dir_)), L".ico");
  ASSERT_TRUE(first.file);
  EXPECT_TRUE(test_file_status(first.path, 8));
  EXPECT_EQ(file_size(first.path), 0u);
  EXPECT_EQ(path_extension(first.path), L".ico");
  EXPECT_EQ(path_stem(first.path).size(), 8u);
  EXPECT_EQ(path_parent(first.path).text(), wpath_t(platform::from_utf8(dir_)).text());

  // The returned stream writes the file that bears the name, and reads back.
  ASSERT_EQ(std::fputs("bytes", first.file.get()), 1);
  ASSERT_EQ(std::fflush(first.file.get()), 0);
  EXPECT_EQ(file_size(first.path), 5u);
  std::rewind(first.file.get());
  char back[6] = {};
  EXPECT_EQ(std::fread(back, 1, 5, first.file.get()), 5u);
  EXPECT_STREQ(back, "bytes");

  const created_file second = create_temp_file(wpath_t(platform::from_utf8(dir_)), L".ico");
  // A second call gives a different name.
  EXPECT_NE(second.path.text(), first.path.text());
}

TEST_F(FileTest, CreateTempFileFailsInMissingDirectory) {
  // A missing parent folder makes it throw win_os_error.
  EXPECT_THROW(create_temp_file(path("no/such/dir"), L".ico"), win_os_error);
}

}  // namespace
}  // namespace tavrenso
