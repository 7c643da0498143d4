/*
 * Tests build_command_line, which joins a UTF-8 argument vector into one wide command line,
 * against fixed expected strings. It then reads the output back with the icon program's switch
 * pattern to show every value survives. Last, a probe process checks that GetCommandLineW returns
 * the same rebuilt line. Cases cover slashes in the program path, spaces, quotes, tabs and
 * newlines, non-ASCII text and bytes that are not UTF-8.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel_test_support.h"
#include "platform/command_line.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace {

struct line_case {
  std::vector<std::string> argv;
  std::wstring line;
};

TEST(BuildCommandLine, TypesArgumentsAsAWindowsUserWould) {
  // In these cases only the first argument's slashes become backslashes, and quotes inside a value
  // are doubled. A value holding a space, tab, newline or quote is quoted; for a switch, only the
  // part after the colon is quoted. An empty argument becomes "".
  const line_case cases[] = {
      {{"/usr/bin/tavrenso"}, L"\\usr\\bin\\tavrenso"},
      {{"/opt/my tools/tav"}, L"\"\\opt\\my tools\\tav\""},
      {{"./tav", "/i:a.png", "-o:x.ico", "/k"}, L".\\tav /i:a.png -o:x.ico /k"},
      {{"tav", "/i:my pics/a b.png"}, L"tav /i:\"my pics/a b.png\""},
      {{"tav", "/i:say \"hi\""}, L"tav /i:\"say \"\"hi\"\"\""},
      {{"tav", "/i:tab\there", "/i:line\nbreak"}, L"tav /i:\"tab\there\" /i:\"line\nbreak\""},
      {{"tav", "/i:Größe.png", "/i:图像.png"}, L"tav /i:Größe.png /i:图像.png"},
      {{"tav", "/c:[0]{0,0,16,16},[1]{2,2,8,8}"}, L"tav /c:[0]{0,0,16,16},[1]{2,2,8,8}"},
      {{"tav", "/i:a\"b"}, L"tav /i:\"a\"\"b\""},
      {{"tav", "/i:"}, L"tav /i:"},
      {{"tav", "my file.png", "a\"b", "", "plain"}, L"tav \"my file.png\" \"a\"\"b\" \"\" plain"},
      {{"tav", "-i x"}, L"tav \"-i x\""},
      {{"tav", "--help"}, L"tav --help"},
      // A byte that is no UTF-8 is kept as U+DC80+byte; no unquoted value carries it.
      {{"tav", "/i:a\xff.png"}, L"tav /i:\"a\xDCFF.png\""},
      {{"tav", "/i:a\xc2\xa0" "b.png"}, L"tav /i:\"a\u00A0b.png\""},
  };
  for (const line_case& c : cases) {
    EXPECT_EQ(platform::build_command_line(c.argv), c.line) << platform::to_utf8(c.line);
  }
}

// The switch scan of the icon program: the pattern and the quoted-value rule
// (runs of two or more quotes become one).
std::vector<std::pair<std::wstring, std::wstring>> scan_switches(const std::wstring& text) {
  // Group 1 is the switch name after - or /, group 2 a quoted value, and group 3 an unquoted run
  // of letters, digits and punctuation.
  static const platform::wregex pattern(
      LR"re([-\/]{1}([[:alnum:]]+)(?:[:]{1}(?:"((?:[^"]|["]{2}?)*)"|([[:alnum:][:punct:]]+)))?)re");
  std::vector<std::pair<std::wstring, std::wstring>> found;
  using iterator =
      boost::regex_iterator<std::wstring::const_iterator, wchar_t, platform::unicode_wregex_traits>;
  for (iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    const auto& m = *it;
    std::wstring value;
    if (m[2].matched) {
      const std::wstring q = m[2].str();
      for (std::size_t i = 0; i < q.size(); ++i) {
        value += q[i];
        // Any further quotes after a quote are skipped, so both "" and """ give a single quote.
        if (q[i] == L'"')
          while (i + 1 < q.size() && q[i + 1] == L'"') ++i;
      }
    } else if (m[3].matched) {
      value = m[3].str();
    }
    found.emplace_back(m[1].str(), value);
  }
  return found;
}

TEST(BuildCommandLine, SwitchScanReadsBackEveryValue) {
  const std::vector<std::string> values = {
      "my pics/a b.png", "say \"hi\"", "x\"", "tab\tand\nline", "C:\\Bilder\\Größe 2.png",
      "/o:inner", "a\xc2\xa0" "b", "end\"",
  };
  std::vector<std::string> argv = {"/opt/my-tools x/tav"};
  for (const std::string& v : values) argv.push_back("/i:" + v);
  argv.push_back("/t:icon");
  const auto found = scan_switches(platform::build_command_line(argv));
  // The program path gives the switch "tools"; then one switch per argument.
  ASSERT_EQ(found.size(), values.size() + 2);
  // The hyphen in "my-tools" starts a match in the quoted program path.
  EXPECT_EQ(found[0].first, L"tools");
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(found[i + 1].first, L"i");
    EXPECT_EQ(found[i + 1].second, platform::from_utf8(values[i])) << values[i];
  }
  EXPECT_EQ(found.back(), std::make_pair(std::wstring(L"t"), std::wstring(L"icon")));
}

TEST(GetCommandLineW, RebuildsTheProcessArguments) {
  const auto r = kernel_test::run_probe("cmdline", {"/i:my pics/a b.png", "/t:icon", "-o:ö.ico"});
  ASSERT_EQ(r.exit_code, 0);
  std::string program = kernel_test::probe_program();
  // The first argument's slashes become backslashes, as build_command_line does.
  for (char& c : program)
    if (c == '/') c = '\\';
  // Only the value holding a space is quoted; ö passes unquoted.
  EXPECT_EQ(r.out, program + " /i:\"my pics/a b.png\" /t:icon -o:ö.ico");
}

}  // namespace
