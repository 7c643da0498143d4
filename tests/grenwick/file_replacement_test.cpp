// How a save replaces its target: nothing left behind by a killed process,
// links kept or refused, every name of a file with several kept.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "grenwick/file_replacement.h"
#include "grenwick/text_writer.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

using namespace grenwick;
using test_support::folder_entries;
using test_support::read_file;
using test_support::write_file;

int write(const std::string& path, const std::string& content, encoding_t encoding) {
  text_file text;
  text.content = content;
  return write_text_file(path.c_str(), text, encoding, false);
}

// SIGKILL in the middle of a save, which no handler can catch: the new file
// never had a name, so the folder holds the old file alone.
TEST(FileReplacement, AKilledSaveLeavesNothingBehind) {
  test_support::temp_dir dir;
  const std::string path = dir / "doc.json";
  write_file(path, "old");
  const int result = test_support::run_in_child([&] {
    return write_text_file(path.c_str(), encoding_utf8, true, [&](text_output& out) {
      const std::string text(3 * text_output::capacity, 'x');
      out.append(text.data(), text.size());  // most of it is in the new file now
      if (folder_entries(dir.path()) != "doc.json;") return false;
      raise(SIGKILL);
      return true;
    });
  });
  EXPECT_EQ(result, -1);  // killed, not given up
  EXPECT_EQ(read_file(path), "old");
  EXPECT_EQ(folder_entries(dir.path()), "doc.json;");
}

TEST(FileReplacement, AnotherUserLinksTheNewFileIntoPlace) {
  test_support::temp_dir dir;
  chmod(dir.path().c_str(), 0777);
  const std::string path = dir / "doc.json";
  const bool root = geteuid() == 0;
  EXPECT_EQ(test_support::run_in_child([&] { return write(path, "{}", encoding_utf8); }, root), 1);
  EXPECT_EQ(read_file(path), "{}");
  EXPECT_EQ(folder_entries(dir.path()), "doc.json;");
}

// A link that never ends is refused and stays; a dangling one gets its file.
TEST(FileReplacement, ALoopingLinkIsRefusedAndKept) {
  test_support::temp_dir dir;
  ASSERT_EQ(symlink("self", (dir / "self").c_str()), 0);
  ASSERT_EQ(symlink("b", (dir / "a").c_str()), 0);
  ASSERT_EQ(symlink("a", (dir / "b").c_str()), 0);
  for (const char* name : {"self", "a", "b"}) {
    for (encoding_t e : {encoding_utf8, encoding_utf16le}) {
      EXPECT_EQ(write(dir / name, "{}", e), 0) << name << " " << e;
      EXPECT_TRUE(std::filesystem::is_symlink(dir / name)) << name;
    }
  }
  EXPECT_EQ(std::filesystem::read_symlink(dir / "self"), "self");
  EXPECT_EQ(std::filesystem::read_symlink(dir / "a"), "b");
  ASSERT_EQ(symlink("new.json", (dir / "dangling").c_str()), 0);
  EXPECT_EQ(write(dir / "dangling", "{}", encoding_utf8), 1);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling"));
  EXPECT_EQ(read_file(dir / "new.json"), "{}");
  EXPECT_EQ(folder_entries(dir.path()).size(), std::string("self;a;b;dangling;new.json;").size());
}

// Every name of a file with several sees the new bytes, also when they are
// fewer than the old; a write cut short changes none of them.
TEST(FileReplacement, AFileWithSeveralNamesKeepsThemAll) {
  test_support::temp_dir dir;
  const std::string first = dir / "a.json", second = dir / "b.json";
  write_file(first, std::string(5000, 'o'));
  chmod(first.c_str(), 0640);
  ASSERT_EQ(link(first.c_str(), second.c_str()), 0);
  struct stat before {};
  ASSERT_EQ(stat(first.c_str(), &before), 0);
  const std::string u16 = {'{', 0, '}', 0};
  for (encoding_t e : {encoding_utf8, encoding_utf16le}) {
    EXPECT_EQ(write(first, "{}", e), 1) << e;
    const std::string expected = e == encoding_utf8 ? "{}" : u16;
    EXPECT_EQ(read_file(first), expected) << e;
    EXPECT_EQ(read_file(second), expected) << e;
  }
  struct stat after {};
  ASSERT_EQ(stat(second.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(after.st_mode & 07777, 0640u);

  const int result = test_support::run_in_child([&] {
    signal(SIGXFSZ, SIG_IGN);  // writes past the limit then fail with EFBIG
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    return write(second, std::string(300000, 'x'), encoding_utf8);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read_file(first), u16);
  EXPECT_EQ(read_file(second), u16);
  EXPECT_EQ(folder_entries(dir.path()), "a.json;b.json;");
}

// Where the new file has a name while it is written, someone may swap that
// name for a link: the link never takes the target's place and what it
// points at is not written.
TEST(FileReplacement, ASwappedNewFileIsNeverRenamed) {
  test_support::temp_dir dir;
  const std::string path = dir / "doc.json";
  write_file(path, "old");
  write_file(dir / "victim", "keep");
  file_replacement target(path, false);
  ASSERT_NE(target.stream(), nullptr);
  EXPECT_EQ(std::fputs("new", target.stream()), 1);
  int swapped = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name != "doc.json" && name != "victim") {
      std::filesystem::remove(e.path());
      std::filesystem::create_symlink(dir / "victim", e.path());
      ++swapped;
    }
  }
  EXPECT_EQ(swapped, 1);
  EXPECT_FALSE(target.commit());
  EXPECT_EQ(read_file(path), "old");
  EXPECT_EQ(read_file(dir / "victim"), "keep");
  EXPECT_EQ(folder_entries(dir.path()).size(), std::string("doc.json;victim;").size());
}

// Two processes saving one target over and over: every save succeeds, the
// target always holds one whole text, and no new file is left.
TEST(FileReplacement, TwoWritersAtOnceEachReplaceTheWholeFile) {
  test_support::temp_dir dir;
  const std::string path = dir / "doc.json";
  const std::string texts[] = {std::string(100000, 'a'), std::string(70000, 'b')};
  write_file(path, texts[0]);
  pid_t writers[2];
  for (int k = 0; k < 2; ++k) {
    writers[k] = fork();
    ASSERT_GE(writers[k], 0);
    if (writers[k] != 0) continue;
    for (int i = 0; i < 100; ++i) {
      if (write(path, texts[k], encoding_utf8) != 1) _exit(1);
      const std::string now = read_file(path);
      if (now != texts[0] && now != texts[1]) _exit(2);
    }
    _exit(0);
  }
  for (pid_t writer : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(folder_entries(dir.path()), "doc.json;");
}

}  // namespace
