/*
 * Tests `wpath_t`, a Windows-style path held as wide text, and its helpers. Construction turns '/'
 * into '\\', drops one trailing separator, and keeps the text only if it fits the traits pattern,
 * else it is empty. root_end gives the length of the drive or server root. The extension, stem,
 * file name, parent, append and sibling helpers are checked by tables, and one test compares
 * construction with a full regex match over every short text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/regex.h"
#include "tavrenso/system/path.h"

namespace tavrenso {
namespace {

TEST(PathTraits, PatternAndHelpers) {
  // The pattern's length is pinned so any change to it is noticed.
  EXPECT_EQ(std::wstring(path_traits<wchar_t>::pattern()).size(), 148u);
  EXPECT_TRUE(path_traits<wchar_t>::is_separator(L'\\'));
  EXPECT_FALSE(path_traits<wchar_t>::is_separator(L'/'));
  EXPECT_TRUE(path_traits<wchar_t>::is_dot(L'.'));
  EXPECT_FALSE(path_traits<wchar_t>::is_dot(L','));
  wchar_t c = L'/';
  path_traits<wchar_t>::make_preferred(c);
  EXPECT_EQ(c, L'\\');
  c = L'a';
  path_traits<wchar_t>::make_preferred(c);
  EXPECT_EQ(c, L'a');
  wchar_t buffer[4] = {L'x', L'x', L'x', L'x'};
  // It writes one backslash only when there is room and returns how many it wrote; capacity 0
  // writes nothing.
  EXPECT_EQ(path_traits<wchar_t>::preferred_separator(buffer, 0), 0u);
  EXPECT_EQ(buffer[0], L'x');
  EXPECT_EQ(path_traits<wchar_t>::preferred_separator(buffer, 4), 1u);
  EXPECT_EQ(buffer[0], L'\\');
  EXPECT_EQ(buffer[1], L'x');
}

struct construction_case {
  std::wstring given;
  std::wstring text;
  std::size_t root_end;
};

class PathConstruction : public ::testing::TestWithParam<construction_case> {};

// Each row gives the input, the stored text and root_end.
TEST_P(PathConstruction, NormalisesAndValidates) {
  const construction_case& c = GetParam();
  const wpath_t path(c.given);
  EXPECT_EQ(path.text(), c.text);
  EXPECT_EQ(path.root_end(), c.root_end);
}

// E.g. "C:\\" drops its separator to "C:" with root_end 2; "C:\\dir\\\\" loses only one of two;
// "\\\\server\\C$" has root_end 11, its whole length, and "\\\\?\\UNC\\srv\\D$" 14; a share
// without '$' stays valid but with root_end 0; lower-case "unc", "C:foo", wildcards, control
// characters and a leading space all give empty.
INSTANTIATE_TEST_SUITE_P(
    Table, PathConstruction,
    ::testing::Values(
        construction_case{L"", L"", 0}, construction_case{L"C:", L"C:", 2},
        construction_case{L"C:\\", L"C:", 2}, construction_case{L"c:/Temp/", L"c:\\Temp", 2},
        construction_case{L"C:\\dir\\\\", L"C:\\dir\\", 2},
        construction_case{L"\\\\server\\C$\\share\\x", L"\\\\server\\C$\\share\\x", 11},
        construction_case{L"\\\\server\\C$", L"\\\\server\\C$", 11},
        construction_case{L"\\\\server\\C:", L"\\\\server\\C:", 11},
        construction_case{L"//server/C$/x", L"\\\\server\\C$\\x", 11},
        construction_case{L"\\\\?\\C:\\x", L"\\\\?\\C:\\x", 6},
        construction_case{L"\\\\.\\D:\\x", L"\\\\.\\D:\\x", 6},
        construction_case{L"\\\\?\\UNC\\srv\\D$\\x", L"\\\\?\\UNC\\srv\\D$\\x", 14},
        construction_case{L"\\\\?\\unc\\srv\\D$\\x", L"", 0},
        construction_case{L"\\\\server\\share\\x", L"\\\\server\\share\\x", 0},
        construction_case{L"\\\\my-server\\C$\\x", L"\\\\my-server\\C$\\x", 0},
        construction_case{L"\\rooted", L"\\rooted", 0}, construction_case{L"\\", L"", 0},
        construction_case{L"/", L"", 0}, construction_case{L"\\\\", L"\\", 0},
        construction_case{L"C:foo", L"", 0}, construction_case{L"C:\\a:b", L"", 0},
        construction_case{L"a*b", L"", 0}, construction_case{L"a\tb", L"", 0},
        construction_case{L"a?b", L"", 0}, construction_case{L"a<b>", L"", 0},
        construction_case{L"a|b", L"", 0}, construction_case{L"a\"b", L"", 0},
        construction_case{L" C:\\x", L"", 0},
        construction_case{L"dir/sub/file.png", L"dir\\sub\\file.png", 0},
        construction_case{L"/tmp/x/a.rsp", L"\\tmp\\x\\a.rsp", 0},
        // Letters of any script count as letters.
        construction_case{L"\u00C4:\\x", L"\u00C4:\\x", 2},
        construction_case{L"\\\\\u03B1\u03B2\\C$\\x", L"\\\\\u03B1\u03B2\\C$\\x", 7},
        construction_case{L"caf\u00E9 \u65E5\u672C.png", L"caf\u00E9 \u65E5\u672C.png", 0}));

// Most paths are told valid without the pattern: every short text over
// characters that matter to it is judged as the pattern judges it.
TEST(PathConstruction, AgreesWithThePattern) {
  const platform::wregex pattern(path_traits<wchar_t>::pattern());
  // Nineteen characters, among them control characters, é and a NUL, with the length given so the
  // NUL is kept.
  const std::wstring alphabet(L"aC\\/:*?\"<>|.$ \x01\x1F\x7F\u00E9\0", 19);
  std::vector<std::wstring> texts{L""};
  // Each round appends every character to each string of the previous round, [begin, end), giving
  // all texts up to length 3: 1 + 19 + 361 + 6859 = 7240.
  for (std::size_t begin = 0, length = 0; length < 3; ++length) {
    const std::size_t end = texts.size();
    for (std::size_t i = begin; i < end; ++i)
      for (const wchar_t c : alphabet) texts.push_back(texts[i] + c);
    begin = end;
  }
  for (const std::wstring& given : texts) {
    std::wstring made = given;
    for (wchar_t& c : made) path_traits<wchar_t>::make_preferred(c);
    if (!made.empty() && made.back() == L'\\') made.pop_back();
    // The reference judgement: separators made preferred, one trailing backslash dropped, then
    // valid only if non-empty and fully matched.
    const bool valid = !made.empty() && boost::regex_match(made, pattern);
    const wpath_t path(given);
    EXPECT_EQ(path.text(), valid ? made : std::wstring()) << testing::PrintToString(given);
  }
}

TEST(PathCopy, CopyingNormalisesAgain) {
  const wpath_t made(L"C:\\dir\\\\");
  ASSERT_EQ(made.text(), L"C:\\dir\\");
  // Copying normalises again, so "C:\\dir\\" loses its second separator to "C:\\dir".
  const wpath_t copy(made);
  EXPECT_EQ(copy.text(), L"C:\\dir");
  EXPECT_EQ(copy.root_end(), 2u);

  wpath_t assigned(L"x");
  assigned = made;
  EXPECT_EQ(assigned.text(), L"C:\\dir");

  wpath_t self(L"C:\\dir\\\\");
  const wpath_t& alias = self;
  // Self-assignment leaves the text as it was, unnormalised.
  self = alias;
  EXPECT_EQ(self.text(), L"C:\\dir\\");

  wpath_t empty_target(L"C:\\a");
  // Assigning an empty path also resets root_end to 0.
  empty_target = wpath_t();
  EXPECT_TRUE(empty_target.empty());
  EXPECT_EQ(empty_target.root_end(), 0u);
}

TEST(PathParts, ExtensionStemAndFileName) {
  const struct {
    wpath_t path;
    std::wstring extension, stem, file_name;
  } cases[] = {
      {wpath_t(L"C:\\dir\\file.png"), L".png", L"file", L"file.png"},
      {wpath_t(L"a.b.png"), L".b.png", L"a", L"a.b.png"},
      {wpath_t(L"dir.x\\file"), L"", L"file", L"file"},
      {wpath_t(L".hidden"), L".hidden", L"", L".hidden"},
      {wpath_t(L"name."), L".", L"name", L"name."},
      {wpath_t(L".."), L"..", L"", L".."},
      {wpath_t(L"C:\\a\\."), L".", L"", L"."},
      {wpath_t(L"C:"), L"", L"", L""},
      {wpath_t(L"\\\\?\\C:"), L"", L"", L""},
      {wpath_t(L"\\\\server\\C$"), L"", L"", L""},
      {wpath_t(L"C:\\dir\\\\"), L"", L"", L""},
      {wpath_t(), L"", L"", L""},
  };
  // The extension starts at the first dot of the file name: "a.b.png" gives ".b.png" and stem "a";
  // a name with a leading dot is all extension; a bare root or a trailing separator gives empty
  // parts.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path.text());
    EXPECT_EQ(path_extension(c.path), c.extension);
    EXPECT_EQ(path_stem(c.path), c.stem);
    EXPECT_EQ(path_file_name(c.path).text(), c.file_name);
  }
}

TEST(PathParts, Parent) {
  const struct {
    wpath_t path;
    std::wstring parent;
  } cases[] = {
      {wpath_t(L"C:\\out\\icon.ico"), L"C:\\out"},
      {wpath_t(L"C:\\icon.ico"), L"C:"},
      {wpath_t(L"\\\\?\\C:\\x"), L"\\\\?\\C:"},
      {wpath_t(L"dir\\sub\\x"), L"dir\\sub"},
      {wpath_t(L"icon.ico"), L""},
      {wpath_t(L"\\rooted"), L""},
      {wpath_t(L"C:\\dir\\\\"), L"C:\\dir"},
      {wpath_t(L"C:"), L"C:"},
      {wpath_t(), L""},
  };
  // The parent drops the last part; a root is its own parent, while a single relative part or
  // "\\rooted" gives empty.
  for (const auto& c : cases) EXPECT_EQ(path_parent(c.path).text(), c.parent) << c.path.text();
}

TEST(PathAppend, JoinsTwoPaths) {
  const struct {
    wpath_t left, right;
    std::wstring text;
    std::size_t root_end;
  } cases[] = {
      {wpath_t(L"C:\\out"), wpath_t(L"icon"), L"C:\\out\\icon", 2},
      {wpath_t(L"C:"), wpath_t(L"x.ico"), L"C:\\x.ico", 2},
      {wpath_t(L"a"), wpath_t(L"b"), L"a\\b", 0},
      {wpath_t(L"dir"), wpath_t(L"\\x"), L"dir\\x", 0},
      {wpath_t(), wpath_t(L"x"), L"x", 0},
      {wpath_t(L"C:\\out"), wpath_t(), L"C:\\out", 2},
      {wpath_t(L"C:\\out"), wpath_t(L"D:\\y"), L"D:\\y", 2},
      {wpath_t(L"C:\\out"), wpath_t(L"\\\\srv\\C$\\y"), L"\\\\srv\\C$\\y", 8},
      {wpath_t(L"C:\\a\\\\"), wpath_t(L"b"), L"C:\\a\\b", 2},
  };
  // A right side with its own root replaces the left; a relative right with a leading backslash
  // joins with one separator; root_end is that of the result, 8 for "\\\\srv\\C$".
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left.text() << L" + " << c.right.text());
    const wpath_t joined = path_append(c.left, c.right);
    EXPECT_EQ(joined.text(), c.text);
    EXPECT_EQ(joined.root_end(), c.root_end);
  }
}

TEST(PathAppend, TextForm) {
  const wpath_t joined = path_append(wpath_t(L"C:\\out"), std::wstring(L"icon"));
  EXPECT_EQ(joined.text(), L"C:\\out\\icon");
  EXPECT_EQ(joined.root_end(), 2u);
  EXPECT_EQ(path_append(wpath_t(L"C:\\out"), std::wstring()).text(), L"C:\\out");
  EXPECT_EQ(path_append(wpath_t(L"D:/art"), std::wstring(L"logo")).text(), L"D:\\art\\logo");
  // A right part that fails validation leaves the left path as it was.
  EXPECT_EQ(path_append(wpath_t(L"C:\\out"), std::wstring(L"bad|name")).text(), L"C:\\out");
}

TEST(SiblingPath, ReplacesTheSuffix) {
  const struct {
    wpath_t path;
    std::wstring suffix, text;
  } cases[] = {
      {wpath_t(L"C:\\out\\AB12CD34"), L".ico", L"C:\\out\\AB12CD34.ico"},
      {wpath_t(L"C:\\out\\icon.png"), L".tmp", L"C:\\out\\icon.tmp"},
      {wpath_t(L"C:\\a.b.c"), L".x", L"C:\\a.x"},
      {wpath_t(L"icon.png"), L".ico", L"icon.ico"},
      {wpath_t(L"C:"), L".ico", L"C:\\.ico"},
      {wpath_t(), L".ico", L".ico"},
      {wpath_t(L"C:\\out\\x.png"), L".a:b", L"C:\\out"},
  };
  // The suffix replaces everything from the first dot of the file name ("a.b.c" gives "a.x"); on a
  // bare root or empty path it becomes a new part; if it would make the name invalid, the result
  // is the parent folder.
  for (const auto& c : cases) EXPECT_EQ(sibling_path(c.path, c.suffix).text(), c.text) << c.path.text();
}

}  // namespace
}  // namespace tavrenso
