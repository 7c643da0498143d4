#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "grenwick/conversion.h"
#include "grenwick/encoding.h"
#include "grenwick/text_reader.h"
#include "grenwick/text_writer.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using namespace grenwick;

using test_support::read_file;
using test_support::write_file;

int write(const std::string& path, const std::string& content, encoding_t encoding, bool bom = true) {
  text_file text;
  text.content = content;
  return write_text_file(path.c_str(), text, encoding, bom);
}

// Lays text out through out in pieces of every kind the writers use:
// single bytes, short and long copies, and room taken ahead.
bool fill_in_pieces(text_output& out, const std::string& text) {
  std::size_t at = 0, step = 0;
  while (at < text.size()) {
    const std::size_t n = std::min(text.size() - at, std::size_t{1} + (step * 37) % 1500);
    switch (step++ % 4) {
      case 0: out.put(text[at]); at += 1; continue;
      case 1: out.append(text.data() + at, n); break;
      case 2: {
        char* o = out.room(n);
        std::memcpy(o, text.data() + at, n);
        out.advance(o + n);
        break;
      }
      default: {
        const std::size_t m = std::min(text.size() - at, text_output::capacity + 5);
        out.append(text.data() + at, m);
        at += m;
        continue;
      }
    }
    at += n;
  }
  return true;
}

int write_filled(const std::string& path, const std::string& content, encoding_t encoding, bool bom = true) {
  return write_text_file(path.c_str(), encoding, bom, [&](text_output& out) { return fill_in_pieces(out, content); });
}

using test_support::folder_entries;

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
    write_file(path, "a longer file that was there before");
    EXPECT_EQ(write(path, c.text, c.encoding, true), 1);
    EXPECT_EQ(read_file(path), c.with_bom) << c.encoding;
    EXPECT_EQ(write(path, c.text, c.encoding, false), 1);
    EXPECT_EQ(read_file(path), c.without) << c.encoding;
  }
  for (encoding_t e = 0; e < 8; ++e) {  // an empty text: an empty file, no mark
    write_file(path, "old");
    EXPECT_EQ(write(path, "", e, true), 1);
    EXPECT_EQ(read_file(path), "") << e;
  }
  EXPECT_EQ(folder_entries(dir.path()), "out.json;");
}

// Text handed over a buffer at a time is written exactly as the whole text:
// in every encoding, with and without the mark, at and around the buffer's
// size, with multi-byte sequences cut by the buffer's end.
TEST(TextWriter, TextLaidOutInPiecesIsWrittenAsTheWholeText) {
  test_support::temp_dir dir;
  const std::string unit = "a\xC3\xA4\xE6\xBC\xA2\xF0\x9F\x98\x80+-~\\";
  std::string long_text;
  while (long_text.size() < 3 * text_output::capacity + 11) long_text += unit;
  const std::size_t c = text_output::capacity;
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, c - 3, c - 2, c - 1, c, c + 1, c + 3, long_text.size()}) {
    const std::string text = long_text.substr(0, size);
    for (encoding_t e = 0; e < 8; ++e) {
      for (bool bom : {true, false}) {
        // A multi-byte sequence cut at the end may not convert: both give up alike.
        const int piece = write_filled(dir / "piece", text, e, bom);
        const int whole = write(dir / "whole", text, e, bom);
        EXPECT_EQ(piece, whole) << size << " " << e;
        if (whole == 1) {
          EXPECT_EQ(read_file(dir / "piece"), read_file(dir / "whole")) << size << " " << e;
        }
      }
    }
  }
  const std::string text = long_text;
  for (encoding_t e = 0; e < 8; ++e) {
    EXPECT_EQ(write_filled(dir / "piece", text, e), 1);
    EXPECT_EQ(write(dir / "whole", text, e), 1);
    EXPECT_EQ(read_file(dir / "piece"), read_file(dir / "whole")) << e;
  }
  EXPECT_EQ(folder_entries(dir.path()).size(), std::string("piece;whole;").size());
}

// Long texts go to the file converted a buffer at a time: the bytes are
// those iconv writes for UTF-16, and for UTF-7 those of the whole text
// converted at once, which iconv reads back. Runs with no clean cut (CJK
// with '{' between, no UTF-7 direct character) span several buffers. The
// reader turns every file back into the text.
TEST(TextWriter, LongTextsAreWhatIconvWritesAndReadBack) {
  test_support::temp_dir dir;
  const std::string path = dir / "long.json";
  std::string text;
  while (text.size() < 3 * text_output::capacity) text += "\u6f22{";
  text += "plain words, digits 0123 and \u00e9 a+b-c ";
  for (int i = 0; i < 20000; ++i) text += i % 3 ? "Gr\u00fc\u00dfe 12 " : "\U0001F600{} ";
  const struct {
    encoding_t encoding;
    const char* iconv_name;
  } cases[] = {{encoding_utf16le, "UTF-16LE"}, {encoding_utf16be, "UTF-16BE"}, {encoding_utf7, "UTF-7"}};
  for (const auto& c : cases) {
    ASSERT_EQ(write_filled(path, text, c.encoding, false), 1) << c.iconv_name;
    const std::string written = read_file(path);
    if (c.encoding == encoding_utf7) {
      EXPECT_TRUE(written == std::string(convert_string<encoding_utf7>(u8string(text)))) << c.iconv_name;
      const auto back = test_support::run_program({"/usr/bin/iconv", "-f", "UTF-7", "-t", "UTF-8"}, written);
      EXPECT_EQ(back.exit_code, 0);
      EXPECT_TRUE(back.out == text) << c.iconv_name;
    } else {
      const auto theirs = test_support::run_program({"/usr/bin/iconv", "-f", "UTF-8", "-t", c.iconv_name}, text);
      EXPECT_EQ(theirs.exit_code, 0);
      EXPECT_TRUE(written == theirs.out) << c.iconv_name;
    }
    ASSERT_EQ(write_filled(path, text, c.encoding, true), 1) << c.iconv_name;
    text_file back;
    read_text_file(path.c_str(), back);
    EXPECT_TRUE(back.content == text) << c.iconv_name;
  }
}

// A filler that gives up, before or after a buffer went to the file: the old
// file stays and nothing else is left.
TEST(TextWriter, AFillerThatGivesUpChangesNothing) {
  test_support::temp_dir dir;
  const std::string path = dir / "doc.json";
  for (encoding_t e = 0; e < 8; ++e) {
    for (std::size_t written : {std::size_t{0}, std::size_t{10}, 3 * text_output::capacity}) {
      write_file(path, "old");
      const int result = write_text_file(path.c_str(), e, true, [&](text_output& out) {
        fill_in_pieces(out, std::string(written, 'x'));
        return false;
      });
      EXPECT_EQ(result, 0) << e << " " << written;
      EXPECT_EQ(read_file(path), "old");
      EXPECT_EQ(folder_entries(dir.path()), "doc.json;");
    }
  }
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

TEST(TextWriter, RefusedTargetsAndNamesCreateNothing) {
  test_support::temp_dir dir;
  text_file text;
  text.content = "{}";
  EXPECT_EQ(write_text_file(static_cast<const char*>(nullptr), text, encoding_utf8, true), 0);
  EXPECT_EQ(write_text_file(static_cast<const char16_t*>(nullptr), text, encoding_utf8, true), 0);
  EXPECT_EQ(write(dir / "missing/out.json", "{}", encoding_utf8), 0);
  EXPECT_EQ(write(dir.path(), "{}", encoding_utf8), 0);  // a folder
  EXPECT_EQ(folder_entries(dir.path()), "");

  std::u16string wide;
  for (char c : dir.path()) wide += static_cast<char16_t>(c);
  EXPECT_EQ(write_text_file((wide + u"/\u00e4\xD83D.json").c_str(), text, encoding_utf8, false), 0);
  EXPECT_EQ(write_text_file((wide + u"/\u00e4\U0001F600.json").c_str(), text, encoding_utf8, false), 1);
  EXPECT_EQ(read_file(dir / "\xC3\xA4\xF0\x9F\x98\x80.json"), "{}");
}

TEST(TextWriter, AWriteCutShortLeavesTheOldFile) {
  test_support::temp_dir dir;
  const std::string path = dir / "doc.json";
  const std::string old = "{\"old\": true}";
  write_file(path, old);
  for (bool in_pieces : {false, true}) {
    for (encoding_t e : {encoding_utf8, encoding_utf16be, encoding_utf7}) {
      const int result = test_support::run_in_child([&] {
        signal(SIGXFSZ, SIG_IGN);  // writes past the limit then fail with EFBIG
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string text(300000, 'x');
        return in_pieces ? write_filled(path, text, e) : write(path, text, e);
      });
      EXPECT_EQ(result, 0) << e << " " << in_pieces;
      EXPECT_EQ(read_file(path), old);
      EXPECT_EQ(folder_entries(dir.path()), "doc.json;");
    }
  }
  EXPECT_EQ(write("/dev/full", "{}", encoding_utf8), 0);  // a device is written in place; full
  EXPECT_EQ(write_filled("/dev/full", std::string(300000, 'x'), encoding_utf8), 0);
}

// SIGINT, SIGTERM or SIGHUP while the new file is being written: the process
// ends by the signal, the new file is gone and the old one stays.
TEST(TextWriter, ASignalDuringTheWriteRemovesTheNewFile) {
  test_support::temp_dir dir;
  const std::string path = dir / "doc.json";
  write_file(path, "old");
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    const int result = test_support::run_in_child([&] {
      for (int s : {SIGINT, SIGTERM, SIGHUP}) {  // an ignored signal would stay ignored
        struct sigaction now {};
        if (sigaction(s, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) signal(s, SIG_DFL);
      }
      return write_text_file(path.c_str(), encoding_utf8, true, [&](text_output& out) {
        fill_in_pieces(out, std::string(3 * text_output::capacity, 'x'));
        raise(signal_number);
        return true;
      });
    });
    EXPECT_EQ(result, -1) << signal_number;  // ended by the signal
    EXPECT_EQ(read_file(path), "old");
    EXPECT_EQ(folder_entries(dir.path()), "doc.json;") << signal_number;
  }
}

TEST(TextWriter, TheTargetKeepsItsRightsItsLinkAndOthersItsBytes) {
  test_support::temp_dir dir;
  chmod(dir.path().c_str(), 0777);
  const std::string target = dir / "real.json";
  write_file(target, "old");
  chmod(target.c_str(), 0640);
  ASSERT_EQ(symlink("real.json", (dir / "link.json").c_str()), 0);
  EXPECT_EQ(write(dir / "link.json", "{}", encoding_utf8, false), 1);
  EXPECT_EQ(read_file(target), "{}");
  struct stat st;
  ASSERT_EQ(lstat((dir / "link.json").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Set-id and sticky bits are not carried over to the new file.
  for (const mode_t mode : {06750, 01644, 04700}) {
    chmod(target.c_str(), mode);
    EXPECT_EQ(write(target, "{}", encoding_utf8, false), 1);
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode & 0777u) << std::oct << mode;
  }
  chmod(target.c_str(), 0640);

  // A file its writer may not change stays, though the folder would let a
  // new file take its place.
  const std::string locked = dir / "locked.json";
  write_file(locked, "locked");
  chmod(locked.c_str(), 0444);
  const bool root = geteuid() == 0;
  EXPECT_EQ(test_support::run_in_child([&] { return write(locked, "{}", encoding_utf8); }, root), 0);
  EXPECT_EQ(read_file(locked), "locked");
  EXPECT_EQ(folder_entries(dir.path()).size(), std::string("real.json;link.json;locked.json;").size());
}

TEST(TextWriter, WithNoRoomBesideAWritableTargetItWritesInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to act as another user";
  test_support::temp_dir dir;
  const std::string target = dir / "open.json";
  write_file(target, "old");
  chmod(target.c_str(), 0666);
  chmod(dir.path().c_str(), 0755);  // the other user may not create files here
  EXPECT_EQ(test_support::run_in_child([&] { return write(target, "{}", encoding_utf8, false); }, true), 1);
  EXPECT_EQ(read_file(target), "{}");
}

// Bytes that are no UTF-8 cannot be carried into UTF-7 or UTF-16 as they
// are: such a text is not written there (U+FFFD would read back), and stays
// as it is in UTF-8.
TEST(TextWriter, TextThatIsNoUTF8IsOnlyWrittenAsBytes) {
  test_support::temp_dir dir;
  const std::string path = dir / "doc.json";
  // The last one's bad byte comes after whole buffers went to the new file.
  for (const std::string& text : {std::string("\xFF"), std::string("a\xC3"), std::string("\xED\xA0\x80"),
                                  std::string("\xC0\xAF"), std::string(3 * text_output::capacity, 'a') + "\xFF"}) {
    for (encoding_t e : {encoding_utf7, encoding_utf16le, encoding_utf16be}) {
      write_file(path, "old");
      EXPECT_EQ(write(path, text, e), 0) << e;
      EXPECT_EQ(write_filled(path, text, e), 0) << e;
      EXPECT_EQ(read_file(path), "old") << e;
    }
    EXPECT_EQ(write(path, text, encoding_utf8, false), 1);
    EXPECT_EQ(read_file(path), text);
  }
  EXPECT_EQ(folder_entries(dir.path()), "doc.json;");
}

}  // namespace
