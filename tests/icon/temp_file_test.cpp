#include "tavrenso/icon/temp_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/kernel.h"
#include "tavrenso/system/error.h"

namespace {

namespace fs = std::filesystem;
using tavrenso::wpath_t;

std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class scratch {
 public:
  scratch() {
    char pattern[] = "/tmp/tavrenso-temp-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~scratch() { fs::remove_all(path_); }
  fs::path path_;
  wpath_t wpath() const { return wpath_t(wide(path_.string())); }
  wpath_t operator/(const std::string& name) const { return wpath_t(wide((path_ / name).string())); }
  std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(path_), {})); }
};

TEST(OutputDirectory, WhereTheTemporaryFilesGo) {
  struct dir_case {
    std::wstring output, directory;
  };
  for (const dir_case& c : std::vector<dir_case>{{L"C:\\icons\\app.ico", L"C:\\icons"},
                                                 {L"C:\\app.ico", L"C:"},
                                                 {L"app.ico", L""},
                                                 {L"dir\\sub\\x", L"dir\\sub"},
                                                 {L"C:", L"C:"},
                                                 // The POSIX root: "\" alone is no path, "\." is.
                                                 {L"/x.ico", L"\\."},
                                                 {L"/tmp/x.ico", L"\\tmp"}}) {
    EXPECT_EQ(tavrenso::output_directory(wpath_t(c.output)).text(), c.directory) << c.output;
  }
}

TEST(TempFileGuard, CreatesBesideAndRemovesOnEveryWayOut) {
  scratch dir;
  std::wstring name;
  {
    tavrenso::temp_file_guard temp(dir.wpath(), L".hd.ico");
    name = temp.path().text();
    EXPECT_EQ(name.size(), dir.wpath().text().size() + 1 + 8 + 7);
    EXPECT_EQ(name.substr(name.size() - 7), L".hd.ico");
    EXPECT_EQ(dir.entries(), 1u);
  }
  EXPECT_EQ(dir.entries(), 0u);
  try {
    tavrenso::temp_file_guard temp(dir.wpath(), L".ico");
    throw std::runtime_error("failure");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(dir.entries(), 0u);
}

TEST(TempFileGuard, MoveReplacesAnExistingFile) {
  scratch dir;
  std::ofstream(dir.path_ / "out.ico") << "old";
  {
    tavrenso::temp_file_guard temp(dir.wpath(), L".ico");
    std::string posix(temp.path().text().begin(), temp.path().text().end());
    std::replace(posix.begin(), posix.end(), '\\', '/');
    std::ofstream(posix) << "new";
    temp.move_to(dir / "out.ico");
  }
  EXPECT_EQ(read(dir.path_ / "out.ico"), "new");
  EXPECT_EQ(dir.entries(), 1u);
}

// What the rename refuses: the temporary file is still removed.
TEST(TempFileGuard, MoveRefusals) {
  scratch dir;
  fs::create_directory(dir.path_ / "folder");
  std::ofstream(dir.path_ / "locked") << "old";
  fs::permissions(dir.path_ / "locked", fs::perms::owner_read);
  for (const std::string target : {"folder", "locked"}) {
    {
      tavrenso::temp_file_guard temp(dir.wpath(), L"");
      try {
        temp.move_to(dir / target);
        FAIL() << target << " replaced";
      } catch (const tavrenso::win_os_error& e) {
        EXPECT_STREQ(e.what(), "Access was denied.\r\n");
      }
    }
    EXPECT_EQ(dir.entries(), 2u) << target;
  }
  EXPECT_EQ(read(dir.path_ / "locked"), "old");
}

TEST(TempFileGuard, FailsInAMissingDirectory) {
  scratch dir;
  EXPECT_THROW(tavrenso::temp_file_guard(dir / "missing", L".ico"), tavrenso::win_os_error);
}

TEST(MoveFileEx, RenamesInOneStep) {
  scratch dir;
  std::ofstream(dir.path_ / "a") << "a";
  std::ofstream(dir.path_ / "b") << "b";
  fs::create_symlink(dir.path_ / "b", dir.path_ / "link");
  const auto w = [&](const char* n) { return wide((dir.path_ / n).string()); };

  // Without the flag an existing name is kept.
  EXPECT_FALSE(MoveFileExW(w("a").c_str(), w("b").c_str(), 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileExW(w("a").c_str(), w("c").c_str(), 0));
  EXPECT_TRUE(MoveFileExW(w("c").c_str(), w("b").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(read(dir.path_ / "b"), "a");
  EXPECT_FALSE(fs::exists(dir.path_ / "c"));
  // A link is neither dropped nor written through.
  EXPECT_FALSE(MoveFileExW(w("b").c_str(), w("link").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(fs::is_symlink(dir.path_ / "link"));
  EXPECT_EQ(read(dir.path_ / "b"), "a");

  EXPECT_FALSE(MoveFileExW(w("missing").c_str(), w("d").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(MoveFileExW(w("b").c_str(), w("no/d").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(MoveFileExW(w("b").c_str(), L"/dev/null", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(MoveFileExW(nullptr, w("b").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(MoveFileExW(w("b").c_str(), w("e").c_str(), 0x8));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
