/*
 * Tests the command-line switch parsing from the switches header. program_arguments strips the
 * program path from a full command line, and constructing wcmdlsw_t from text maps each switch
 * name to its values in input order. unquote_value, switch_value and parse_switches are checked on
 * their own. Parsed maps are compared through entries_of, so only the names and their value lists
 * are checked.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tavrenso/system/switches.h"

namespace tavrenso {
namespace {

using entries_t = std::map<std::wstring, std::vector<std::wstring>>;

// Copying into a sorted std::map makes equality independent of the order in which wcmdlsw_t
// iterates its entries.
entries_t entries_of(const wcmdlsw_t& switches) { return entries_t(switches.begin(), switches.end()); }

struct switch_case {
  std::wstring text;
  entries_t entries;
};

// The program's path ends at the first blank, or at its closing quote (a
// doubled quote inside stands for one); the switches follow it.
TEST(ProgramArguments, SkipThePathWhateverItsFoldersAreCalled) {
  // The expected rest keeps its leading blank or tab. A path whose quote never closes leaves
  // nothing.
  const struct {
    std::wstring line, arguments;
  } cases[] = {
      {L"", L""},
      {L"C:\\build-t\\tavrenso.exe", L""},
      {L"\\opt\\kit-help\\tavrenso /i:a.ico /s:out", L" /i:a.ico /s:out"},
      {L"C:\\x-t\\tavrenso.exe\t/k", L"\t/k"},
      {L"\"C:\\my tools-t\\tavrenso.exe\" /t:icon", L" /t:icon"},
      {L"\"C:\\a\"\"-t b\\tavrenso.exe\" /k", L" /k"},
      {L"\"C:\\unclosed -t", L""},
  };
  // Streaming the line names the failing input in the test report.
  for (const auto& c : cases) EXPECT_EQ(program_arguments(c.line), c.arguments) << c.line;
}

class SwitchParsing : public ::testing::TestWithParam<switch_case> {};

TEST_P(SwitchParsing, FindsTheSwitchesAndTheirValues) {
  const switch_case& c = GetParam();
  EXPECT_EQ(entries_of(wcmdlsw_t(c.text)), c.entries);
}

// Repeated names append values, and a bare repeat adds none, so "/k /k:1 /k" keeps only "1". Names
// are case-sensitive, and "/i.png" ends the name at the dot. An unclosed quote keeps the raw token
// up to the blank, quote included. A leading byte-order mark is skipped and CR/LF separate
// switches. In path text, "-tools" still counts as a switch.
INSTANTIATE_TEST_SUITE_P(
    Table, SwitchParsing,
    ::testing::Values(
        switch_case{L"", {}}, switch_case{L"   ", {}},
        switch_case{L"/i:a.png /i:b.png -i:c.png", {{L"i", {L"a.png", L"b.png", L"c.png"}}}},
        switch_case{L"/k", {{L"k", {}}}},
        switch_case{L"/o:x.ico /o:y.ico", {{L"o", {L"x.ico", L"y.ico"}}}},
        switch_case{L"/I:x /i:y", {{L"I", {L"x"}}, {L"i", {L"y"}}}},
        switch_case{L"/i:\"C:\\My Files\\a b.png\"", {{L"i", {L"C:\\My Files\\a b.png"}}}},
        switch_case{L"/i:\"\"", {{L"i", {L""}}}},
        switch_case{L"/i:\"say \"\"hi\"\"\"", {{L"i", {L"say \"hi\""}}}},
        switch_case{L"/i:\"a\"\"\"\"b\"", {{L"i", {L"a\"b"}}}},
        switch_case{L"/i:\"a\"\"", {{L"i", {L"a"}}}},
        switch_case{L"/i:\"abc def", {{L"i", {L"\"abc"}}}},
        switch_case{L"/i:\" x /o:\"y.ico", {{L"i", {L" x /o:"}}}},
        switch_case{L"/i: ", {{L"i", {}}}},
        switch_case{L"/t:icon/o:x.ico", {{L"t", {L"icon/o:x.ico"}}}},
        switch_case{L"/c:[0]{0,0,16,16},[1]{2,2,8,8}", {{L"c", {L"[0]{0,0,16,16},[1]{2,2,8,8}"}}}},
        switch_case{L"--help", {{L"help", {}}}},
        switch_case{L"/i.png", {{L"i", {}}}},
        switch_case{L"C:\\Program Files\\my-tools\\prog.exe", {{L"tools", {}}}},
        switch_case{L"C:/icons/prog.exe", {{L"icons", {}}, {L"prog", {}}}},
        switch_case{L"prog /m:[0]<6> /r:[0]{256,256},[1]{128,128}",
                    {{L"m", {L"[0]<6>"}}, {L"r", {L"[0]{256,256},[1]{128,128}"}}}},
        switch_case{L"/k /k:1 /k", {{L"k", {L"1"}}}},
        switch_case{L"\uFEFF/help:i", {{L"help", {L"i"}}}},
        // Letters of any script form names and unquoted values.
        switch_case{L"/\u00FCber:\u00E4\u00F6", {{L"\u00FCber", {L"\u00E4\u00F6"}}}},
        switch_case{L"/i:\"multi\nline\"", {{L"i", {L"multi\nline"}}}},
        switch_case{L"/o:x.ico\r\n/i:a.png\r\n", {{L"o", {L"x.ico"}}, {L"i", {L"a.png"}}}}));

// Only the pattern's length is pinned here, so any change to its text must keep that length or
// update this test.
TEST(SwitchPattern, IsTheDocumentedText) {
  EXPECT_EQ(std::wstring(switch_pattern()).size(), 82u);
}

// A run of four quotes collapses to a single quote here, the same as a run of two.
TEST(UnquoteValue, CollapsesRunsOfQuotes) {
  EXPECT_EQ(unquote_value(L""), L"");
  EXPECT_EQ(unquote_value(L"plain"), L"plain");
  EXPECT_EQ(unquote_value(L"a\"\"b"), L"a\"b");
  EXPECT_EQ(unquote_value(L"a\"\"\"\"b"), L"a\"b");
  EXPECT_EQ(unquote_value(L"\"\"x\"\""), L"\"x\"");
}

// The last value wins. A switch given without a value returns the fallback, just like an absent
// one, and lookup is case-sensitive.
TEST(SwitchValue, LastValueOrFallback) {
  const wcmdlsw_t switches(L"/o:x.ico /o:y.ico /k /help");
  EXPECT_EQ(switch_value(switches, L"o"), L"y.ico");
  EXPECT_EQ(switch_value(switches, L"k"), L"");
  EXPECT_EQ(switch_value(switches, L"k", L"dflt"), L"dflt");
  EXPECT_EQ(switch_value(switches, L"missing"), L"");
  EXPECT_EQ(switch_value(switches, L"missing", L"dflt"), L"dflt");
  EXPECT_EQ(switch_value(switches, L"O"), L"");
}

// Growing b's list leaves a's untouched, and assigning back makes a see the new last value.
TEST(SwitchMap, CopiesAreIndependent) {
  wcmdlsw_t a(L"/i:a");
  wcmdlsw_t b = a;
  b[L"i"].push_back(L"b");
  EXPECT_EQ(a.at(L"i").size(), 1u);
  a = b;
  EXPECT_EQ(switch_value(a, L"i"), L"b");
}

// Parsing into a filled map appends to existing lists, and empty text leaves the map unchanged.
TEST(ParseSwitches, AddsToAnExistingMap) {
  wcmdlsw_t switches(L"/i:a");
  parse_switches(L"/i:b /o:c", switches);
  parse_switches(L"", switches);
  EXPECT_EQ(entries_of(switches), (entries_t{{L"i", {L"a", L"b"}}, {L"o", {L"c"}}}));
}

}  // namespace
}  // namespace tavrenso
