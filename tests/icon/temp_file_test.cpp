/*
 * Tests temp_file and output_directory on POSIX, with the Windows-style calls of platform/kernel.h
 * underneath. A temp_file creates an eight-character-named file with the given suffix in a
 * directory; write fills it through a FILE* callback; move_to renames it over the target in one
 * step; and leaving its scope removes whatever is still there. The tests check the file's name and
 * its removal on every path out, that a replaced file keeps its mode and owner, which targets are
 * refused, that a swapped temporary name is never written or moved, and the MoveFileExW results
 * the renaming relies on.
 */
#include "tavrenso/icon/temp_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "icon/icon_test_support.h"
#include "platform/kernel.h"
#include "tavrenso/system/error.h"

namespace {

namespace fs = std::filesystem;
using tavrenso::wpath_t;

// Widens each byte to one wchar_t, which keeps only ASCII paths intact; the scratch paths used
// here are ASCII.
std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The POSIX form of a path the program made.
std::string posix(const wpath_t& path) {
  std::string p(path.text().begin(), path.text().end());
  // The program's path text uses backslashes, so they are turned back into slashes for POSIX
  // calls.
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // Reads the whole file as bytes; a file that cannot be opened reads as an empty string.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using icon_test::scratch;

TEST(OutputDirectory, WhereTheTemporaryFilesGo) {
  struct dir_case {
    std::wstring output, directory;
  };
  // The directory is the text before the last separator: a bare file name gives "", and "C:" with
  // no separator stays "C:".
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

const std::string subject = "the test file";

TEST(TempFile, CreatesBesideAndRemovesOnEveryWayOut) {
  scratch dir;
  std::wstring name;
  {
    tavrenso::temp_file temp(dir.wpath(), L".hd.ico", subject);
    name = temp.path().text();
    // Directory, one separator, eight name characters and the seven characters of ".hd.ico".
    EXPECT_EQ(name.size(), dir.wpath().text().size() + 1 + 8 + 7);
    EXPECT_EQ(name.substr(name.size() - 7), L".hd.ico");
    EXPECT_EQ(dir.entries(), 1u);
  }
  // The scope ended without move_to, so the file is gone.
  EXPECT_EQ(dir.entries(), 0u);
  try {
    tavrenso::temp_file temp(dir.wpath(), L".ico", subject);
    // An exception leaving the scope removes the file too.
    throw std::runtime_error("failure");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(dir.entries(), 0u);
}

TEST(TempFile, MoveReplacesAnExistingFile) {
  scratch dir;
  std::ofstream(dir.path() / "out.ico") << "old";
  {
    tavrenso::temp_file temp(dir.wpath(), L".ico", subject);
    temp.write([](std::FILE* file) { std::fputs("new", file); });
    // The existing "old" file is replaced in place by the temporary file's contents.
    temp.move_to(dir / "out.ico");
  }
  EXPECT_EQ(read(dir.path() / "out.ico"), "new");
  // Only out.ico remains, so the temporary name no longer exists after the move.
  EXPECT_EQ(dir.entries(), 1u);
}

struct access_t {
  mode_t mode;
  uid_t uid;
  gid_t gid;
};

// lstat looks at a link itself rather than its target; the mask keeps the permission bits together
// with the set-id and sticky bits.
access_t access_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return {static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
}

// A replaced file keeps its rights, owner and group; a new one gets the
// default mode. Set-id bits are never carried over.
TEST(TempFile, MoveKeepsTheAccessOfTheReplacedFile) {
  scratch dir;
  // Changing a file's owner needs root, so the owner check runs only then.
  const bool root = ::geteuid() == 0;
  std::ofstream(dir.path() / "private.ico") << "old";
  ::chmod((dir.path() / "private.ico").c_str(), 0600);
  std::ofstream(dir.path() / "setid.ico") << "old";
  ::chmod((dir.path() / "setid.ico").c_str(), 06640);
  if (root) {
    ASSERT_EQ(::chown((dir.path() / "private.ico").c_str(), 65534, 65534), 0);
  }
  for (const char* name : {"private.ico", "setid.ico", "new.ico"}) {
    const bool existed = fs::exists(dir.path() / name);
    // A mode to keep exists only for targets that were already there.
    const access_t before = existed ? access_of(dir.path() / name) : access_t{};
    tavrenso::temp_file temp(dir.wpath(), L".ico", subject);
    // The mode the temporary file was created with, which a new target keeps.
    const access_t fresh = access_of(posix(temp.path()));
    temp.move_to(dir / name);
    const access_t after = access_of(dir.path() / name);
    // For setid.ico 06640 & 0777 gives 0640, so the set-id bits are dropped; new.ico keeps the
    // temporary file's own mode.
    EXPECT_EQ(after.mode, existed ? (before.mode & 0777) : fresh.mode) << name;
    if (existed) {
      EXPECT_EQ(after.uid, before.uid) << name;
      EXPECT_EQ(after.gid, before.gid) << name;
    }
  }
  // After its replacement private.ico is still 0600.
  EXPECT_EQ(access_of(dir.path() / "private.ico").mode, 0600u);
  if (root) {
    EXPECT_EQ(access_of(dir.path() / "private.ico").uid, 65534u);
  }
}

// What the rename refuses: the temporary file is still removed.
TEST(TempFile, MoveRefusals) {
  scratch dir;
  fs::create_directory(dir.path() / "folder");
  std::ofstream(dir.path() / "locked") << "old";
  // Leaves "locked" readable by its owner only.
  fs::permissions(dir.path() / "locked", fs::perms::owner_read);
  for (const std::string target : {"folder", "locked"}) {
    {
      // An empty suffix is allowed.
      tavrenso::temp_file temp(dir.wpath(), L"", subject);
      try {
        temp.move_to(dir / target);
        FAIL() << target << " replaced";
      } catch (const tavrenso::win_os_error& e) {
        // Both a directory and the read-only file are refused with the same access-denied message.
        EXPECT_STREQ(e.what(), "could not write the test file: Access was denied.");
      }
    }
    // Only "folder" and "locked" remain, so the temporary file was removed after the refusal.
    EXPECT_EQ(dir.entries(), 2u) << target;
  }
  EXPECT_EQ(read(dir.path() / "locked"), "old");
}

// Someone swaps the temporary name for a link to a file of theirs: nothing
// is written through it and the link never takes the output's place.
TEST(TempFile, SwappedNameIsNeverWrittenOrMoved) {
  scratch dir;
  std::ofstream(dir.path() / "victim") << "keep";
  std::ofstream(dir.path() / "out.ico") << "old";
  {
    tavrenso::temp_file temp(dir.wpath(), L".ico", subject);
    const std::string name = posix(temp.path());
    fs::remove(name);
    // The temporary name now points at "victim", standing in for a file swapped in by another
    // program.
    fs::create_symlink(dir.path() / "victim", name);
    // Writing must not reach the victim through the link.
    temp.write([](std::FILE* file) { std::fputs("new", file); });
    try {
      temp.move_to(dir / "out.ico");
      FAIL() << "a swapped temporary file was moved";
    } catch (const tavrenso::win_os_error& e) {
      EXPECT_STREQ(e.what(), "could not write the test file: its temporary file was replaced by another program");
    }
  }
  EXPECT_EQ(read(dir.path() / "victim"), "keep");
  EXPECT_EQ(read(dir.path() / "out.ico"), "old");
  // The output is neither rewritten nor replaced by the link.
  EXPECT_FALSE(fs::is_symlink(dir.path() / "out.ico"));
}

TEST(TempFile, FailsInAMissingDirectory) {
  scratch dir;
  try {
    tavrenso::temp_file temp(dir / "missing", L".ico", subject);
    FAIL() << "created in a missing directory";
  } catch (const tavrenso::win_os_error& e) {
    // The failure is raised while the object is being constructed, so nothing is left to remove.
    EXPECT_STREQ(e.what(), "could not write the test file: A folder on the path does not exist.");
  }
}

TEST(MoveFileEx, RenamesInOneStep) {
  scratch dir;
  std::ofstream(dir.path() / "a") << "a";
  std::ofstream(dir.path() / "b") << "b";
  // "link" points at "b" and is used below as a rename target.
  fs::create_symlink(dir.path() / "b", dir.path() / "link");
  const auto w = [&](const char* n) { return wide((dir.path() / n).string()); };

  // Without the flag an existing name is kept.
  EXPECT_FALSE(MoveFileExW(w("a").c_str(), w("b").c_str(), 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileExW(w("a").c_str(), w("c").c_str(), 0));
  // With MOVEFILE_REPLACE_EXISTING, "c" replaces "b", so b now holds "a" and "c" is gone.
  EXPECT_TRUE(MoveFileExW(w("c").c_str(), w("b").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(read(dir.path() / "b"), "a");
  EXPECT_FALSE(fs::exists(dir.path() / "c"));
  // A link is neither dropped nor written through.
  EXPECT_FALSE(MoveFileExW(w("b").c_str(), w("link").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link"));
  EXPECT_EQ(read(dir.path() / "b"), "a");

  // The expected errors: a missing source, a target in a missing folder, /dev/null as the target,
  // a null source, and a flag value not used above.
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
