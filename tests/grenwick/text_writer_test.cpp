#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "grenwick/encoding.h"
#include "grenwick/text_writer.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using namespace grenwick;

using test_support::read_file_bytes;
using test_support::write_file_bytes;

int write(const std::string& path, const std::string& content, encoding_t encoding, bool bom = true) {
  text_file text;
  text.content = content;
  return write_text_file(path.c_str(), text, encoding, bom);
}

// The names in a folder: a failed or finished write leaves no stray file.
std::string entries(const std::string& dir) {
  std::string names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names += e.path().filename().string() + ";";
  return names;
}

TEST(TextWriter, WritesTheBytesOfEachEncoding) {
  test_support::temp_dir dir;
  const std::string path = dir / "out.json";
  const struct {
    encoding_t encoding;
    std::string text, with_bom, without;
  } cases[] = {
      {encoding_utf8, "{}", "\xEF\xBB\xBF{}", "{}"},
      {encoding_utf16le, "{}", std::string("\xFF\xFE{\0}\0", 6), std::string("{\0}\0", 4)},
      {encoding_utf16, "{}", std::string("\xFF\xFE{\0}\0", 6), std::string("{\0}\0", 4)},
      {encoding_utf16be, "{}", std::string("\xFE\xFF\0{\0}", 6), std::string("\0{\0}", 4)},
      {encoding_ansi, "{}", "\xEF\xBB\xBF{}", "{}"},
      {encoding_unknown, "{}", "\xEF\xBB\xBF{}", "{}"},
      {9, "{}", "\xEF\xBB\xBF{}", "{}"},
      {encoding_utf7, "ab", "+/v8ab", "ab"},
      {encoding_utf7, "{}", "+/v8+AHsAfQ-", "+AHsAfQ-"},
      {encoding_utf16be, "\xC3\xA4", std::string("\xFE\xFF\0\xE4", 4), std::string("\0\xE4", 2)},
      {encoding_ansi, "\xC3\xA4", "\xEF\xBB\xBF\xC3\xA4", "\xC3\xA4"},
  };
  for (const auto& c : cases) {
    write_file_bytes(path, "a longer file that was there before");
    EXPECT_EQ(write(path, c.text, c.encoding, true), 1);
    EXPECT_EQ(read_file_bytes(path), c.with_bom) << c.encoding;
    EXPECT_EQ(write(path, c.text, c.encoding, false), 1);
    EXPECT_EQ(read_file_bytes(path), c.without) << c.encoding;
  }
  for (encoding_t e = 0; e < 8; ++e) {  // an empty text: an empty file, no mark
    write_file_bytes(path, "old");
    EXPECT_EQ(write(path, "", e, true), 1);
    EXPECT_EQ(read_file_bytes(path), "") << e;
  }
  EXPECT_EQ(entries(dir.path()), "out.json;");
}

TEST(TextWriter, PythonReadsWhatWeWrite) {
  test_support::temp_dir dir;
  const std::string text = "{\"k\": \"Gr\u00fc\u00dfe \u6f22\u5b57 \U0001F600 a+b ~\\\\\"}\r\n";
  const struct {
    encoding_t encoding;
    const char* with_bom;  // how Python decodes the file, mark included
    const char* without;
  } cases[] = {
      {encoding_utf8, "b.decode('utf-8-sig')", "b.decode('utf-8')"},
      {encoding_utf16le, "b.decode('utf-16')", "b.decode('utf-16-le')"},
      {encoding_utf16, "b.decode('utf-16')", "b.decode('utf-16-le')"},
      {encoding_utf16be, "b.decode('utf-16')", "b.decode('utf-16-be')"},
      {encoding_utf7, "b.removeprefix(b'+/v8').decode('utf-7')", "b.decode('utf-7')"},
  };
  for (const auto& c : cases) {
    for (bool bom : {true, false}) {
      const std::string path = dir / "out";
      ASSERT_EQ(write(path, text, c.encoding, bom), 1);
      const auto r = test_support::run_program(
          {"/usr/bin/python3", "-c",
           std::string("import sys\nb = open(sys.argv[1], 'rb').read()\nif ") + (bom ? "True" : "False") +
               " != b.startswith((b'+/v8', b'\\xef\\xbb\\xbf', b'\\xff\\xfe', b'\\xfe\\xff')):\n"
               "    sys.exit(3)\nsys.stdout.buffer.write((" + (bom ? c.with_bom : c.without) + ").encode('utf-8'))",
           path});
      EXPECT_EQ(r.exit_code, 0) << c.encoding << " " << bom;
      EXPECT_EQ(r.out, text) << c.encoding << " " << bom;
    }
  }
}

TEST(TextWriter, WritersPutTheStreamBackAndSkipFailedStreams) {
  std::stringstream out;
  out << "0123456789";
  write_utf8(u8string("ab"), out, true);
  EXPECT_TRUE(out.good());
  EXPECT_EQ(out.tellp(), 10);
  EXPECT_EQ(out.str(), "0123456789\xEF\xBB\xBF" "ab");
  write_utf16le(u16string(), out, true);
  out.setstate(std::ios_base::failbit);
  write_utf16le(u16string(u"x"), out, true);
  out.clear();
  EXPECT_EQ(out.str(), "0123456789\xEF\xBB\xBF" "ab");
}

TEST(TextWriter, RefusedTargetsAndNamesCreateNothing) {
  test_support::temp_dir dir;
  text_file text;
  text.content = "{}";
  EXPECT_EQ(write_text_file(static_cast<const char*>(nullptr), text, encoding_utf8, true), 0);
  EXPECT_EQ(write_text_file(static_cast<const char16_t*>(nullptr), text, encoding_utf8, true), 0);
  EXPECT_EQ(write(dir / "missing/out.json", "{}", encoding_utf8), 0);
  EXPECT_EQ(write(dir.path(), "{}", encoding_utf8), 0);  // a folder
  EXPECT_EQ(entries(dir.path()), "");

  std::u16string wide;
  for (char c : dir.path()) wide += static_cast<char16_t>(c);
  EXPECT_EQ(write_text_file((wide + u"/\u00e4\xD83D.json").c_str(), text, encoding_utf8, false), 0);
  EXPECT_EQ(write_text_file((wide + u"/\u00e4\U0001F600.json").c_str(), text, encoding_utf8, false), 1);
  EXPECT_EQ(read_file_bytes(dir / "\xC3\xA4\xF0\x9F\x98\x80.json"), "{}");
}

TEST(TextWriter, AWriteCutShortLeavesTheOldFile) {
  test_support::temp_dir dir;
  const std::string path = dir / "doc.json";
  const std::string old = "{\"old\": true}";
  write_file_bytes(path, old);
  for (encoding_t e : {encoding_utf8, encoding_utf16be, encoding_utf7}) {
    const int result = test_support::run_in_child([&] {
      signal(SIGXFSZ, SIG_IGN);  // writes past the limit then fail with EFBIG
      const rlimit limit{4096, 4096};
      setrlimit(RLIMIT_FSIZE, &limit);
      return write(path, std::string(100000, 'x'), e);
    });
    EXPECT_EQ(result, 0) << e;
    EXPECT_EQ(read_file_bytes(path), old);
    EXPECT_EQ(entries(dir.path()), "doc.json;");
  }
  EXPECT_EQ(write("/dev/full", "{}", encoding_utf8), 0);  // a device is written in place; full
}

TEST(TextWriter, TheTargetKeepsItsRightsItsLinkAndOthersItsBytes) {
  test_support::temp_dir dir;
  chmod(dir.path().c_str(), 0777);
  const std::string target = dir / "real.json";
  write_file_bytes(target, "old");
  chmod(target.c_str(), 0640);
  ASSERT_EQ(symlink("real.json", (dir / "link.json").c_str()), 0);
  EXPECT_EQ(write(dir / "link.json", "{}", encoding_utf8, false), 1);
  EXPECT_EQ(read_file_bytes(target), "{}");
  struct stat st;
  ASSERT_EQ(lstat((dir / "link.json").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // A file its writer may not change stays, though the folder would let a
  // new file take its place.
  const std::string locked = dir / "locked.json";
  write_file_bytes(locked, "locked");
  chmod(locked.c_str(), 0444);
  const bool root = geteuid() == 0;
  EXPECT_EQ(test_support::run_in_child([&] { return write(locked, "{}", encoding_utf8); }, root), 0);
  EXPECT_EQ(read_file_bytes(locked), "locked");
  EXPECT_EQ(entries(dir.path()).size(), std::string("real.json;link.json;locked.json;").size());
}

TEST(TextWriter, WithNoRoomBesideAWritableTargetItWritesInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to act as another user";
  test_support::temp_dir dir;
  const std::string target = dir / "open.json";
  write_file_bytes(target, "old");
  chmod(target.c_str(), 0666);
  chmod(dir.path().c_str(), 0755);  // the other user may not create files here
  EXPECT_EQ(test_support::run_in_child([&] { return write(target, "{}", encoding_utf8, false); }, true), 1);
  EXPECT_EQ(read_file_bytes(target), "{}");
}

}  // namespace
