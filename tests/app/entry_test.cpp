/*
 * Runs run_program on a fixed command line and captures its exit code, standard output and error
 * output, to check which task each command line leads to. Every expected output starts with the
 * banner. Help is acted on before the format switch, an icon format runs the pipeline, and a
 * failing pipeline writes an error line and returns -1.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/text.h"
#include "support/temp_dir.h"
#include "tavrenso/app/entry.h"

namespace tavrenso {
namespace {

// Expected first in every run, even when nothing else is printed.
const std::wstring banner = L"TAVRENSO 2.0 (UNICODE)\n";

struct run_result {
  int code;
  std::wstring out;
  std::string err;
};

run_result run(const std::wstring& command_line) {
  std::wostringstream out;
  std::ostringstream err;
  // run_program takes the command line from the callable, so each test sets the command line
  // directly.
  const int code = run_program(out, err, [&] { return command_line; });
  return {code, out.str(), err.str()};
}

TEST(FormatMatches, ComparesAsciiLettersWithoutCase) {
  // Only ASCII letters are folded, so any mix of upper and lower case in "icon" matches.
  for (const wchar_t* yes : {L"icon", L"ICON", L"Icon", L"iCoN"}) EXPECT_TRUE(format_matches(yes, L"icon")) << yes;
  EXPECT_TRUE(format_matches(L"ICON2", L"icon2"));
  for (const wchar_t* no : {L"ico", L"icon3", L"icon ", L"", L"icon2", L"\u0130con", L"\uFF29CON", L"\u0131con"})
    EXPECT_FALSE(format_matches(no, L"icon")) << no;
}

TEST(RunProgram, BannerAloneWhenNothingIsAsked) {
  // None of these lines asks for anything the program acts on: an unknown or missing format, an
  // upper-case switch name, /s or /i without its partner, a split whose input does not exist, and
  // a later /t:x that overrides /t:icon.
  for (const wchar_t* line : {L"C:\\tools\\tavrenso.exe", L"prog /t:png", L"prog /t:icon3", L"prog /t",
                              L"prog /T:icon", L"prog /s:out", L"prog /i:a.ico", L"prog /k /x:1",
                              L"prog /t:png /s:out /i:a.ico", L"prog /t:icon /t:x"}) {
    const run_result r = run(line);
    EXPECT_EQ(r.code, 0) << line;
    EXPECT_EQ(r.out, banner) << line;
    EXPECT_EQ(r.err, "") << line;
  }
}

TEST(RunProgram, HelpComesFirstAndAlone) {
  const run_result all = run(L"prog /help /t:icon /i:a.png");
  EXPECT_EQ(all.code, 0);
  // The first table entry follows the banner directly, so /help with no value prints the whole
  // table and the icon task never runs.
  ASSERT_EQ(all.out.rfind(banner + L"     o : ", 0), 0u);
  EXPECT_EQ(all.out.find(L"make icon"), std::wstring::npos);

  // A dash also introduces a switch; an unknown topic such as k prints nothing after the banner.
  const run_result t = run(L"prog -help:t");
  EXPECT_EQ(t.out, banner +
                       L"     t : Gibt das Ausgabe-Format an. (/t:format)\n"
                       L"         Formate: icon (PNG Icon), icon2 (BMP Icon)\n");
  EXPECT_EQ(run(L"prog /help:k").out, banner);
}

TEST(RunProgram, IconFormatRunsThePipeline) {
  // The last /t value decides, so /t:x /t:icon2 still runs the icon task.
  for (const wchar_t* line : {L"prog /t:icon", L"prog /t:ICON", L"prog /t:Icon2", L"prog /t:x /t:icon2"}) {
    const run_result r = run(line);
    EXPECT_EQ(r.code, 0) << line;
    EXPECT_EQ(r.out, banner + L"make icon:\n") << line;
  }
}

TEST(RunProgram, FailureWritesTheTextAndGivesMinusOne) {
  const run_result r = run(L"prog /t:icon /i:no-such-dir/missing.png /o:x.ico");
  EXPECT_EQ(r.code, -1);
  // The load line names only the file, not its folder.
  EXPECT_EQ(r.out, banner + L"make icon:\n  load: missing.png\n");
  EXPECT_EQ(r.err, "an exception has occurred. HRESULT: 0x80070002\n");
}

TEST(RunProgram, SplitNeedsBothSwitchesAndExistingPaths) {
  // A missing input file, or /s without a value, ends with the banner alone and code 0.
  for (const wchar_t* line : {L"prog /i:missing.ico /s:out", L"prog /i:missing.ico /s"}) {
    const run_result r = run(line);
    EXPECT_EQ(r.code, 0) << line;
    EXPECT_EQ(r.out, banner) << line;
  }
}

TEST(RunProgram, ResponseFilesTakePartInTheDispatch) {
  const test_support::temp_dir scratch;
  const std::string& dir = scratch.path();
  std::ofstream(dir + "/h.rsp") << "/help:help";
  const std::wstring rsp = platform::from_utf8(dir + "/h.rsp");

  const std::wstring line = L"prog /rsp:" + rsp;
  const run_result r = run(line);
  EXPECT_EQ(r.code, 0);
  // The echo line shows the command line with the file text appended; the help entry comes from
  // the switch that was read from the file.
  EXPECT_EQ(r.out, banner + L"  rsp: " + line + L" /help:help\n" + L"  help : Zeigt diese Hilfe an.\n");

  const std::wstring missing = L"prog /rsp:" + platform::from_utf8(dir + "/none.rsp") + L" /help:i";
  // A missing file still gets an echo line, with nothing appended to it.
  EXPECT_EQ(run(missing).out, banner + L"  rsp: " + missing + L"\n" +
                                  L"     i : \u00D6ffnet eine Bild-Datai. (/i:\"filename\")\n");

  // /rsp without a value writes no echo line at all.
  EXPECT_EQ(run(L"prog /rsp /help:i").out,
            banner + L"     i : \u00D6ffnet eine Bild-Datai. (/i:\"filename\")\n");
}

}  // namespace
}  // namespace tavrenso
