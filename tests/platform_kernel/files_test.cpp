/*
 * Tests the file calls against a real POSIX file system: CreateFileW with
 * GetFileInformationByHandle, DeleteFileW and _wfopen, each given paths made by windows_form. The
 * Files fixture gives each test a fresh temp_dir. query returns either ERROR_SUCCESS with info
 * filled or the last error, so each error case reads as one comparison. The tests cover
 * attributes, 64-bit sizes, fifos and devices, error codes, exclusive creation, links and names
 * that are not valid UTF-8.
 */
#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kernel_test_support.h"
#include "platform/kernel.h"
#include "support/process.h"
#include "platform/text.h"

namespace {

using kernel_test::temp_dir;
using kernel_test::windows_form;
using kernel_test::write_file;

// Opens as the icon program's status query does; fills info, or returns the error.
DWORD query(const std::wstring& name, BY_HANDLE_FILE_INFORMATION& info) {
  // Backup semantics lets folders open as well; without it a folder fails with
  // ERROR_ACCESS_DENIED, as a test below shows.
  HANDLE h = CreateFileW(name.c_str(), GENERIC_READ, 7, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  // Zeroing info first means a failed info call leaves no fields from an earlier query.
  info = {};
  const BOOL ok = GetFileInformationByHandle(h, &info);
  EXPECT_TRUE(CloseHandle(h));
  // The handle is closed before the result is reported, whether or not the info call succeeded.
  return ok ? ERROR_SUCCESS : GetLastError();
}

std::uint64_t size_of(const BY_HANDLE_FILE_INFORMATION& info) {
  // Joins the two 32-bit halves. For the 5 GiB + 7 file, high is 1 and low is 1073741831, which
  // gives 5368709127.
  return (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
}

class Files : public ::testing::Test {
 protected:
  temp_dir dir;
};

TEST_F(Files, StatusOfFileAndDirectory) {
  write_file(dir / "a.png", "12345");
  BY_HANDLE_FILE_INFORMATION info;
  ASSERT_EQ(query(windows_form(dir / "a.png"), info), ERROR_SUCCESS);
  // A plain file reports only the archive bit.
  EXPECT_EQ(info.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(size_of(info), 5u);

  // Drive form of the same file; a drive root is the file-system root.
  ASSERT_EQ(query(L"C:" + windows_form(dir / "a.png"), info), ERROR_SUCCESS);
  EXPECT_EQ(size_of(info), 5u);

  // A folder reports the directory bit without the device bit, and size 0.
  ASSERT_EQ(query(windows_form(dir.path()), info), ERROR_SUCCESS);
  EXPECT_EQ(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE),
            FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(size_of(info), 0u);
  ASSERT_EQ(query(L"C:\\", info), ERROR_SUCCESS);
  EXPECT_TRUE(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);

  // Without backup semantics a folder does not open, as on Windows.
  EXPECT_EQ(CreateFileW(windows_form(dir.path()).c_str(), GENERIC_READ, 7, nullptr,
                        OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(Files, AttributesForHiddenReadOnlyAndLargeFiles) {
  write_file(dir / ".hidden", "");
  write_file(dir / "ro", "x");
  // Mode 0444 removes every write bit, which shows up as the read-only attribute.
  chmod((dir / "ro").c_str(), 0444);
  const int fd = open((dir / "big").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, (5ll << 30) + 7), 0);  // sparse: takes no room
  close(fd);

  BY_HANDLE_FILE_INFORMATION info;
  ASSERT_EQ(query(windows_form(dir / ".hidden"), info), ERROR_SUCCESS);
  // A leading dot in the name adds the hidden bit.
  EXPECT_EQ(info.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
  ASSERT_EQ(query(windows_form(dir / "ro"), info), ERROR_SUCCESS);
  EXPECT_EQ(info.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  ASSERT_EQ(query(windows_form(dir / "big"), info), ERROR_SUCCESS);
  // The size exceeds 32 bits, so the high half is 1 and is not dropped.
  EXPECT_EQ(info.nFileSizeHigh, 1u);
  EXPECT_EQ(size_of(info), (5ull << 30) + 7);
  // "." names the folder itself, not a hidden entry.
  ASSERT_EQ(query(windows_form(dir / "."), info), ERROR_SUCCESS);
  EXPECT_FALSE(info.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
}

// Opening a fifo for reading could block until a writer appears. The calls here must return at
// once, and the 20-second alarm bounds the test if they do not.
TEST_F(Files, FifoAndDeviceAreNeitherFileNorFolderAndNeverBlock) {
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0666), 0);
  alarm(20);  // a blocking open would hang here; the alarm ends the test program instead
  BY_HANDLE_FILE_INFORMATION info;
  ASSERT_EQ(query(windows_form(dir / "pipe"), info), ERROR_SUCCESS);
  // A fifo counts as a device only, with no directory or archive bit, and has size 0.
  EXPECT_EQ(info.dwFileAttributes & (FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_DIRECTORY |
                                     FILE_ATTRIBUTE_ARCHIVE),
            FILE_ATTRIBUTE_DEVICE);
  EXPECT_EQ(size_of(info), 0u);
  // Query-only access, and the runtime open, do not wait for a writer either.
  HANDLE h = CreateFileW(windows_form(dir / "pipe").c_str(), 0, 7, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // _wfopen may succeed or fail here; the test only needs it to return.
  if (FILE* f = _wfopen(windows_form(dir / "pipe").c_str(), L"rb")) std::fclose(f);
  // Cancels the alarm once every open on the fifo has returned.
  alarm(0);

  // The backslash form of /dev/null reaches the character device.
  ASSERT_EQ(query(L"\\dev\\null", info), ERROR_SUCCESS);
  EXPECT_EQ(info.dwFileAttributes & (FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_DIRECTORY),
            FILE_ATTRIBUTE_DEVICE);
}

// A missing last component gives ERROR_FILE_NOT_FOUND. A missing parent, a file used as a parent
// and the empty name give ERROR_PATH_NOT_FOUND. A UNC name gives ERROR_BAD_NETPATH, and a
// 300-character component is too long.
TEST_F(Files, MissingEntriesGiveTheirErrors) {
  write_file(dir / "file", "x");
  BY_HANDLE_FILE_INFORMATION info;
  EXPECT_EQ(query(windows_form(dir / "missing"), info), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(query(windows_form(dir / "nodir/missing"), info), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(query(windows_form(dir / "file/x"), info), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(query(L"", info), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(query(L"\\\\server\\C$\\x", info), ERROR_BAD_NETPATH);
  EXPECT_EQ(query(windows_form(dir.path() + "/" + std::string(300, 'n')), info),
            ERROR_FILENAME_EXCED_RANGE);
  // The link points at its own name, so resolving it can never end.
  symlink("loop", (dir / "loop").c_str());
  EXPECT_EQ(query(windows_form(dir / "loop"), info), ERROR_CANT_RESOLVE_FILENAME);
}

// Bad handles and parameters fail with the last error set. Writing opens are refused with
// ERROR_NOT_SUPPORTED.
TEST_F(Files, HandleMistakesAreReported) {
  BY_HANDLE_FILE_INFORMATION info;
  EXPECT_FALSE(GetFileInformationByHandle(INVALID_HANDLE_VALUE, &info));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CloseHandle(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(CreateFileW(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // An unknown creation disposition is an invalid parameter.
  EXPECT_EQ(CreateFileW(windows_form(dir / "x").c_str(), GENERIC_READ, 0, nullptr, 99, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateFileW(windows_form(dir / "x").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  // The refused CREATE_ALWAYS must not have created the file.
  EXPECT_NE(access((dir / "x").c_str(), F_OK), 0);
}

// Needs root to run the probe as an unprivileged user. A file with mode 0 then fails the status
// probe with error 5. Deleting is refused because that user cannot write to the folder, and the
// file stays.
TEST_F(Files, UnreadableFileIsAccessDeniedForAnUnprivilegedUser) {
  SKIP_UNLESS_ROOT("run the probe as another user");
  write_file(dir / "secret.png", "x");
  chmod((dir / "secret.png").c_str(), 0);
  write_file(dir / "open.png", "x");
  chmod((dir / "open.png").c_str(), 0644);
  EXPECT_EQ(kernel_test::run_probe("status", {}, dir / "secret.png", true).out, "error=5");
  EXPECT_EQ(kernel_test::run_probe("status", {}, dir / "open.png", true).out, "ok");
  // Deleting from a folder the user may not write to.
  EXPECT_EQ(kernel_test::run_probe("delete", {}, dir / "open.png", true).out, "error=5");
  EXPECT_EQ(access((dir / "open.png").c_str(), F_OK), 0);
}

// umask is set to 022 around the create so that the expected mode 0644 does not depend on the mask
// the tests were started with.
TEST_F(Files, CreateNewIsExclusive) {
  const mode_t old_mask = umask(022);
  const std::wstring name = windows_form(dir / "AB12CD34.ico");
  HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  // Restores the mask at once so later tests see the original.
  umask(old_mask);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(h));
  struct stat st;
  ASSERT_EQ(stat((dir / "AB12CD34.ico").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // A second CREATE_NEW on the same name fails with ERROR_FILE_EXISTS.
  EXPECT_EQ(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);

  // The existing file opens for writing; a folder does not.
  h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(CreateFileW(windows_form(dir.path()).c_str(), GENERIC_WRITE, 0, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// CREATE_NEW treats a symbolic link as existing, whether it dangles or not. It therefore neither
// creates the link's target nor opens the file the link points to.
TEST_F(Files, CreateNewDoesNotFollowAPlantedLink) {
  ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "dangling.tmp").c_str()), 0);
  write_file(dir / "kept", "keep me");
  ASSERT_EQ(symlink((dir / "kept").c_str(), (dir / "existing.tmp").c_str()), 0);
  for (const char* link : {"dangling.tmp", "existing.tmp"}) {
    EXPECT_EQ(CreateFileW(windows_form(dir / link).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS) << link;
  }
  // victim was never created, and kept still holds its 7 bytes.
  EXPECT_NE(access((dir / "victim").c_str(), F_OK), 0);
  struct stat st;
  ASSERT_EQ(stat((dir / "kept").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 7);
}

// A deleted name, a missing parent and a folder each give their own error. DeleteFileW cannot
// remove a folder.
TEST_F(Files, DeleteFileRemovesOrReports) {
  write_file(dir / "gone.tmp", "x");
  EXPECT_TRUE(DeleteFileW(windows_form(dir / "gone.tmp").c_str()));
  EXPECT_NE(access((dir / "gone.tmp").c_str(), F_OK), 0);

  struct delete_case {
    std::string path;
    DWORD error;
  };
  mkdir((dir / "folder").c_str(), 0755);
  const delete_case cases[] = {
      {dir / "gone.tmp", ERROR_FILE_NOT_FOUND},
      {dir / "nodir/x", ERROR_PATH_NOT_FOUND},
      {dir / "folder", ERROR_ACCESS_DENIED},
  };
  for (const delete_case& c : cases) {
    EXPECT_FALSE(DeleteFileW(windows_form(c.path).c_str()));
    EXPECT_EQ(GetLastError(), c.error) << c.path;
  }
  EXPECT_FALSE(DeleteFileW(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// _wfopen takes backslash and drive forms and wide mode strings, and "wb" truncates. Failures set
// errno: a missing file gives ENOENT, a folder EACCES and an unknown mode EINVAL.
TEST_F(Files, WfopenTakesWindowsPathsAndWideModes) {
  FILE* f = _wfopen(windows_form(dir / "out.ico").c_str(), L"wb");
  ASSERT_NE(f, nullptr);
  std::fputs("icon", f);
  std::fclose(f);
  f = _wfopen((L"C:" + windows_form(dir / "out.ico")).c_str(), L"rb");
  ASSERT_NE(f, nullptr);
  char buf[8] = {};
  // Reads back the 4 bytes of "icon" through the drive form of the name.
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 4u);
  std::fclose(f);
  f = _wfopen(windows_form(dir / "out.ico").c_str(), L"wb");  // truncates
  std::fclose(f);
  struct stat st;
  ASSERT_EQ(stat((dir / "out.ico").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);

  errno = 0;
  EXPECT_EQ(_wfopen(windows_form(dir / "missing").c_str(), L"rb"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(_wfopen(windows_form(dir.path()).c_str(), L"rb"), nullptr);
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(_wfopen(windows_form(dir / "x").c_str(), L"q"), nullptr);
  EXPECT_EQ(errno, EINVAL);
}

// The byte 0xFF is not valid UTF-8 and appears in the wide name as the lone surrogate 0xDCFF.
// Every call maps it back to the same byte, so the file can be queried, opened and deleted.
TEST_F(Files, NamesThatAreNoUtf8StayReachable) {
  const std::string raw = dir / "bild\xff.png";
  write_file(raw, "abc");
  const std::wstring name = windows_form(raw);
  EXPECT_NE(name.find(wchar_t(0xDCFF)), std::wstring::npos);
  BY_HANDLE_FILE_INFORMATION info;
  ASSERT_EQ(query(name, info), ERROR_SUCCESS);
  EXPECT_EQ(size_of(info), 3u);
  FILE* f = _wfopen(name.c_str(), L"rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(DeleteFileW(name.c_str()));
  EXPECT_NE(access(raw.c_str(), F_OK), 0);
}

}  // namespace
