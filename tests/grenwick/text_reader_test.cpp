#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "grenwick/encoding.h"
#include "grenwick/text_reader.h"
#include "support/files.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using namespace grenwick;

using test_support::write_file;

std::string read_file(const std::string& path) {
  text_file text;
  text.content = "stale";
  read_text_file(path.c_str(), text);
  return text.content;
}

TEST(TextReader, DetectsTheMark) {
  const struct {
    std::string bytes;
    encoding_t id;
  } cases[] = {
      {"\xFF\xFE" "a\0", 3},  {std::string("\xFF\xFE\0\0", 4), 3}, {"\xFE\xFF", 5},
      {"\xEF\xBB\xBF{}", 2}, {"+/v8ab", 1},      {"+/v9ab", 6},      {"+/v+", 6}, {"+/v", 6},
      {"\xEF\xBB", 6},       {"x", 6},          {"", 6},            {"\xFF", 6},
  };
  for (const auto& c : cases)
    EXPECT_EQ(detect_encoding(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()).id, c.id)
        << c.bytes;
}

TEST(TextReader, ReadsWholeFilesOrSaysWhyNot) {
  test_support::temp_dir dir;
  const std::string bytes = std::string("a\0b", 3) + std::string(70000, 'x');
  write_file(dir / "f", bytes);
  write_file(dir / "empty", "");
  const struct {
    std::string path;
    std::size_t max_bytes;
    read_status status;
    std::string bytes;
  } cases[] = {
      {dir / "f", bytes.size(), read_ok, bytes},
      {dir / "empty", 0, read_ok, ""},
      {dir / "f", bytes.size() - 1, read_too_big, ""},
      {dir / "missing", 100, read_cannot_open, ""},
      {dir.path(), 100, read_cannot_open, ""},  // a folder does not open for reading
      {"/proc/self/status", 1 << 20, read_changed, ""},  // sized 0, yet it has bytes
  };
  for (const auto& c : cases) {
    file_bytes file;
    file.size = 99;
    EXPECT_EQ(read_whole_file(c.path.c_str(), c.max_bytes, file), c.status) << c.path << " " << describe(c.status);
    EXPECT_EQ(std::string(file.data.get(), file.size), c.bytes) << c.path;
  }
  std::u16string wide;
  for (char ch : dir / "f") wide += static_cast<char16_t>(ch);
  file_bytes file;
  EXPECT_EQ(read_whole_file(wide.c_str(), bytes.size(), file), read_ok);
  EXPECT_EQ(file.size, bytes.size());
}

TEST(TextReader, ReadsWhatPythonWritesInEveryEncoding) {
  test_support::temp_dir dir;
  const std::string text = "{\"k\": \"Gr\u00fc\u00dfe \u6f22\u5b57 \U0001F600 a+b\"}\r\n";
  const char* codecs[] = {"'utf-8'", "'utf-8-sig'", "'utf-16'", "'utf-16-le'", "'utf-16-be'", "'utf-7'"};
  // The UTF-7 mark stands apart from the text, as our writer puts it.
  const char* marks[] = {"b''", "b''", "b''", "b'\\xff\\xfe'", "b'\\xfe\\xff'", "b'+/v8'"};
  for (int i = 0; i < 6; ++i) {
    const std::string path = dir / ("python" + std::to_string(i));
    const auto r = test_support::run_program(
        {"/usr/bin/python3", "-c",
         std::string("import sys\nopen(sys.argv[1], 'wb').write(") + marks[i] +
             " + sys.stdin.buffer.read().decode('utf-8').encode(" + codecs[i] + "))",
         path},
        text);
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file(path), text) << codecs[i];
  }
}

// Text longer than the reader's blocks, written by iconv behind our marks:
// surrogate pairs and UTF-7 runs across every block edge, and a CJK run longer
// than a block, read back as the UTF-8 iconv started from.
TEST(TextReader, ReadsLongTextsAsIconvWroteThem) {
  test_support::temp_dir dir;
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "x\xF0\x9F\x98\x80";
  for (int i = 0; i < 50000; ++i) text += "\xE6\xBC\xA2";
  text += "+end";
  const struct {
    const char* iconv_name;
    std::string mark;
  } cases[] = {{"UTF-16BE", "\xFE\xFF"}, {"UTF-16LE", "\xFF\xFE"}, {"UTF-7", "+/v8"}};
  for (const auto& c : cases) {
    const auto r = test_support::run_program({"/usr/bin/iconv", "-f", "UTF-8", "-t", c.iconv_name}, text);
    ASSERT_EQ(r.exit_code, 0) << c.iconv_name;
    write_file(dir / "f", c.mark + r.out);
    EXPECT_TRUE(read_file(dir / "f") == text) << c.iconv_name;
  }
}

TEST(TextReader, EdgesOfFilesAndNames) {
  test_support::temp_dir dir;
  std::string replacements;  // U+FFFD 300 times
  for (int i = 0; i < 300; ++i) replacements += "\xEF\xBF\xBD";
  const struct {
    std::string bytes, text;
  } cases[] = {
      {"\xEF\xBB\xBF", ""},
      {"\xFF\xFE", ""},
      {"", ""},
      {"\xEF\xBB", "\xEF\xBB"},  // no mark: read as UTF-8 with those bytes
      {"+/v9x", "+/v9x"},
      {std::string("\xFF\xFE" "A\0B", 5), "A"},
      {std::string("\xFE\xFF\x00\xE4", 4), "\xC3\xA4"},
      {"+/v8+AOQ-", "\xC3\xA4"},
      // Bytes above 0x7F in UTF-7 give 3 bytes each: more than the room taken.
      {"+/v8" + std::string(300, '\x80'), replacements},
      {"plain \xFF text", "plain \xFF text"},  // UTF-8 bytes are not checked
  };
  for (const auto& c : cases) {
    write_file(dir / "f", c.bytes);
    EXPECT_EQ(read_file(dir / "f"), c.text) << c.bytes;
  }
  EXPECT_EQ(read_file(dir / "missing"), "");
  EXPECT_EQ(read_file(dir.path()), "");  // a folder is no text
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0666), 0);
  alarm(20);  // a blocking open would hang; the alarm ends the program instead
  EXPECT_EQ(read_file(dir / "fifo"), "");
  EXPECT_EQ(read_file("/dev/zero"), "");
  EXPECT_EQ(read_file("/proc/self/status"), "");  // sized 0, yet it has bytes
  alarm(0);

  text_file out;
  out.content = "kept";
  read_text_file(static_cast<const char*>(nullptr), out);
  read_text_file(static_cast<const char16_t*>(nullptr), out);
  EXPECT_EQ(out.content, "kept");

  write_file(dir / "\xC3\xA4\xF0\x9F\x98\x80.json", "{}");
  read_text_file(u"", out);  // an empty name opens nothing
  EXPECT_EQ(out.content, "");
  std::u16string wide;
  for (char c : dir.path()) wide += static_cast<char16_t>(c);
  read_text_file((wide + u"/\u00e4\U0001F600.json").c_str(), out);
  EXPECT_EQ(out.content, "{}");
  read_text_file((wide + u"/\u00e4\xD83D.json").c_str(), out);  // an unpaired surrogate names nothing
  EXPECT_EQ(out.content, "");
}

}  // namespace
