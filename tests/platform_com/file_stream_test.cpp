// Streams over files: opening modes and codes, reading, writing, seeking,
// and the reporting of write failures.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "com/unknown_impl.h"
#include "com_test_support.h"
#include "platform/shell.h"
#include "shell/streams.h"
#include "support/process.h"

namespace {

using com_test::temp_dir;
using com_test::wide;
using platform::com::ref;

// Read opens deny other writers. Write opens take the file exclusively and, through STGM_CREATE,
// replace an existing file, as CreateTruncatesOrCreatesAndWrites checks.
constexpr DWORD read_mode = STGM_READ | STGM_SHARE_DENY_WRITE;
constexpr DWORD write_mode = STGM_WRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE;

// open_read passes FALSE and open_write passes TRUE as the create flag, so only a write open may
// make a new file. s.put() receives the stream, and the open-failure test checks that it stays
// empty when the open fails.
HRESULT open_read(const std::string& path, ref<IStream>& s) {
  return SHCreateStreamOnFileEx(wide(path).c_str(), read_mode, 0x80, FALSE, nullptr, s.put());
}
HRESULT open_write(const std::string& path, ref<IStream>& s) {
  return SHCreateStreamOnFileEx(wide(path).c_str(), write_mode, 0x80, TRUE, nullptr, s.put());
}

// Reads in 7-byte chunks so that content spanning several chunks and the final short read are both
// exercised. The loop stops at the first read that returns fewer than 7 bytes, including 0. For
// example, "mapped" (6 bytes) ends after one read.
std::string read_all(IStream* s) {
  std::string out;
  char buf[7];
  ULONG got = 0;
  do {
    EXPECT_TRUE(SUCCEEDED(s->Read(buf, sizeof buf, &got)));
    out.append(buf, got);
  } while (got == sizeof buf);
  return out;
}

// Every failing open must return its listed code and leave the stream empty, and no case may alter
// the file "present".
TEST(ShellFileStream, OpenFailuresAnswerWindowsCodes) {
  temp_dir dir;
  com_test::write_file(dir.file("present"), "x");
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0666), 0);

  struct open_case {
    std::string path;
    bool write;
    HRESULT expected;
  };
  const open_case cases[] = {
      {dir.file("missing.png"), false, make_hresult(0x80070002u)},
      {dir.file("nodir/file.png"), false, make_hresult(0x80070003u)},
      {dir.file("nodir/file.png"), true, make_hresult(0x80070003u)},
      {dir.file("present/below"), false, make_hresult(0x80070003u)},
      {dir.path(), false, E_ACCESSDENIED},
      {dir.path(), true, E_ACCESSDENIED},
      // Never opened: a FIFO would block, a device could act on open.
      {dir.file("fifo"), false, E_ACCESSDENIED},
      {dir.file("fifo"), true, E_ACCESSDENIED},
      {"/dev/null", false, E_ACCESSDENIED},
      {"/dev/full", true, E_ACCESSDENIED},
  };
  for (const open_case& c : cases) {
    ref<IStream> s;
    HRESULT hr = c.write ? open_write(c.path, s) : open_read(c.path, s);
    EXPECT_EQ(hr, c.expected) << c.path << (c.write ? " (write)" : " (read)");
    EXPECT_FALSE(s);
  }
  // The "present/below" case treats a regular file as a folder, and the file's content must
  // survive that attempt.
  EXPECT_EQ(com_test::read_file(dir.file("present")), "x");
}

// A null path, a null out pointer and contradictory access bits are argument errors. An empty path
// instead fails like a missing folder, with the same code as the "nodir/file.png" case.
TEST(ShellFileStream, BadArguments) {
  ref<IStream> s;
  EXPECT_EQ(SHCreateStreamOnFileEx(nullptr, read_mode, 0, FALSE, nullptr, s.put()), E_INVALIDARG);
  EXPECT_EQ(SHCreateStreamOnFileEx(L"/tmp", read_mode, 0, FALSE, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(SHCreateStreamOnFileEx(L"/tmp/x", STGM_READ | STGM_WRITE | STGM_READWRITE, 0, FALSE, nullptr,
                                   s.put()),
            E_INVALIDARG);
  EXPECT_EQ(SHCreateStreamOnFileEx(L"", read_mode, 0, FALSE, nullptr, s.put()), make_hresult(0x80070003u));
}

// Needs root to switch users. The secret file, created by root with mode 0600, must be refused to
// the probe. The 0644 file shows that the probe itself can open files, and 00000000 is S_OK as
// printed by the probe.
TEST(ShellFileStream, UnreadableFileIsAccessDeniedForAnotherUser) {
  SKIP_UNLESS_ROOT("run the probe as another user");
  temp_dir dir;
  const std::string secret = dir.file("secret.png");
  com_test::write_file(secret, "data");
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  com_test::write_file(dir.file("open.png"), "data");
  ASSERT_EQ(::chmod(dir.file("open.png").c_str(), 0644), 0);
  EXPECT_EQ(com_test::probe_open_as_nobody(secret), "80070005");
  EXPECT_EQ(com_test::probe_open_as_nobody(dir.file("open.png")), "00000000");
}

TEST(ShellFileStream, WindowsFormPathsAreMapped) {
  temp_dir dir;
  com_test::write_file(dir.file("a.bin"), "mapped");
  std::string windows = "C:" + dir.file("a.bin");
  for (char& c : windows)
    if (c == '/') c = '\\';
  ref<IStream> s;
  ASSERT_EQ(open_read(windows, s), S_OK);
  EXPECT_EQ(read_all(s.get()), "mapped");
}

TEST(ShellFileStream, ReadSeekStatAndRefusedWrites) {
  temp_dir dir;
  com_test::write_file(dir.file("in.bin"), "0123456789");
  ref<IStream> s;
  ASSERT_EQ(open_read(dir.file("in.bin"), s), S_OK);

  STATSTG st{};
  ASSERT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(st.cbSize.QuadPart, 10u);
  EXPECT_EQ(st.pwcsName, nullptr);

  char buf[16] = {};
  ULONG got = 0;
  EXPECT_EQ(s->Read(buf, 4, &got), S_OK);
  EXPECT_EQ(std::string(buf, got), "0123");
  LARGE_INTEGER move;
  ULARGE_INTEGER at{};
  move.QuadPart = -3;
  // Seeking -3 from the end of the 10-byte file lands at offset 7. The next read of up to 16 bytes
  // therefore gets "789" and reports S_FALSE for falling short.
  ASSERT_EQ(s->Seek(move, STREAM_SEEK_END, &at), S_OK);
  EXPECT_EQ(at.QuadPart, 7u);
  EXPECT_EQ(s->Read(buf, 16, &got), S_FALSE);  // short read at the end
  EXPECT_EQ(std::string(buf, got), "789");
  // The position is now 10, so -20 from the current position would fall before the start, and 7 is
  // not a valid seek origin. Both seeks must fail.
  move.QuadPart = -20;
  EXPECT_TRUE(FAILED(s->Seek(move, STREAM_SEEK_CUR, &at)));
  EXPECT_TRUE(FAILED(s->Seek(move, 7, &at)));

  // written starts at 99 to prove that a refused write resets the count to 0. The read-only stream
  // also refuses SetSize, and the file must stay intact.
  ULONG written = 99;
  EXPECT_EQ(s->Write("x", 1, &written), STG_E_ACCESSDENIED);
  EXPECT_EQ(written, 0u);
  ULARGE_INTEGER size;
  size.QuadPart = 0;
  EXPECT_EQ(s->SetSize(size), STG_E_ACCESSDENIED);
  EXPECT_EQ(com_test::read_file(dir.file("in.bin")), "0123456789");
}

TEST(ShellFileStream, CreateTruncatesOrCreatesAndWrites) {
  temp_dir dir;
  const std::string path = dir.file("out.bin");
  com_test::write_file(path, "old content that is long");
  {
    ref<IStream> s;
    ASSERT_EQ(open_write(path, s), S_OK);
    // STGM_CREATE truncates the file at open time, before any write.
    EXPECT_EQ(com_test::read_file(path), "");  // truncated on open
    ULONG written = 0;
    ASSERT_EQ(s->Write("new", 3, &written), S_OK);
    EXPECT_EQ(written, 3u);
    char c;
    ULONG got = 1;
    EXPECT_EQ(s->Read(&c, 1, &got), STG_E_ACCESSDENIED);  // a write-only stream
    EXPECT_EQ(s->Commit(0), S_OK);
  }
  EXPECT_EQ(com_test::read_file(path), "new");

  // A new file in an existing directory.
  ref<IStream> s;
  ASSERT_EQ(open_write(dir.file("fresh.bin"), s), S_OK);
  // Releasing the stream before stat checks the fresh file as the open left it: created and empty.
  s.reset();
  struct stat st;
  ASSERT_EQ(::stat(dir.file("fresh.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);

  // Create-new (no STGM_CREATE) refuses an existing file and keeps it.
  EXPECT_EQ(SHCreateStreamOnFileEx(wide(path).c_str(), STGM_WRITE, 0x80, TRUE, nullptr, s.put()),
            make_hresult(0x80070050u));
  EXPECT_EQ(com_test::read_file(path), "new");
}

// /dev/full opens but fails every write with ENOSPC. The descriptor is wrapped directly because
// path opens of devices are refused, as the open-failure cases show. written starts at 1 so that
// the failure is seen to zero it, and Commit must report the same STG_E_MEDIUMFULL again.
TEST(ShellFileStream, DiskFullIsReportedByWriteAndAgainByCommit) {
  int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ref<IStream> s;
  ASSERT_EQ(platform::shell::create_stream_on_descriptor(fd, false, true, s.put()), S_OK);
  ULONG written = 1;
  EXPECT_EQ(s->Write("abc", 3, &written), STG_E_MEDIUMFULL);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(s->Commit(0), STG_E_MEDIUMFULL);
}

// Runs in a child: the limit and the ignored signal must not reach other tests.
void write_past_size_limit(const std::string& path) {
  ::signal(SIGXFSZ, SIG_IGN);
  // Sets a 100-byte file size limit. With SIGXFSZ ignored, a write past the limit fails instead of
  // killing the process, so Write stores the first 100 of 1000 bytes and returns STG_E_WRITEFAULT,
  // and Commit repeats that fault.
  rlimit limit{100, 100};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ref<IStream> s;
  // Exit code 2 marks a failed open and 1 a wrong result, while EXPECT_EXIT accepts only 0.
  if (open_write(path, s) != S_OK) ::_exit(2);
  std::string block(1000, 'z');
  ULONG written = 0;
  HRESULT hr = s->Write(block.data(), ULONG(block.size()), &written);
  const bool ok = hr == STG_E_WRITEFAULT && written == 100 && s->Commit(0) == STG_E_WRITEFAULT;
  ::_exit(ok ? 0 : 1);
}

TEST(ShellFileStream, FileSizeLimitIsAWriteFault) {
  temp_dir dir;
  EXPECT_EXIT(write_past_size_limit(dir.file("limited.bin")), ::testing::ExitedWithCode(0), "");
}

}  // namespace
