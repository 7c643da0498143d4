/*
 * Tests expand_response_files and read_response_file against files in a temporary folder.
 * expand_response_files reads each file named by a /rsp value. It writes one line holding the
 * command line with the file texts appended, and rebuilds the switch map from that combined text.
 * It returns false when no /rsp switch has a value. read_response_file gives a file's text, or
 * empty text when the file cannot be read.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text.h"
#include "support/temp_dir.h"
#include "tavrenso/app/response_file.h"

namespace tavrenso {
namespace {

class ResponseFiles : public ::testing::Test {
 protected:
  // Writes a file and gives its name as a switch value would (wide, Windows form).
  std::wstring file(const std::string& name, const std::string& bytes) const {
    // Binary mode keeps the bytes exactly as given, so the BOM and UTF-16 files reach the reader
    // unchanged.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
    return name_of(name);
  }
  std::wstring name_of(const std::string& name) const { return platform::from_utf8(dir_ + "/" + name); }

  // Runs the expansion over command_line; returns what it wrote.
  std::wstring expand(const std::wstring& command_line, wcmdlsw_t& switches, bool* ran = nullptr) const {
    std::wostringstream out;
    const bool r = expand_response_files(out, switches, command_line);
    if (ran != nullptr) *ran = r;
    return out.str();
  }

  test_support::temp_dir scratch_;
  // Declared after scratch_, so the folder exists before this reference binds to its path.
  const std::string& dir_ = scratch_.path();
};

TEST_F(ResponseFiles, AppendsTheFileTextAndRebuildsTheMap) {
  const std::wstring a = file("a.rsp", "/t:icon /i:x.png /o:x.ico\n");
  const std::wstring line = L"prog /rsp:" + a;
  wcmdlsw_t switches(line);
  bool ran = false;
  // The file text keeps its trailing newline, so the written line ends with two newlines.
  EXPECT_EQ(expand(line, switches, &ran), L"  rsp: " + line + L" /t:icon /i:x.png /o:x.ico\n\n");
  EXPECT_TRUE(ran);
  EXPECT_EQ(switch_value(switches, L"t"), L"icon");
  EXPECT_EQ(switch_value(switches, L"o"), L"x.ico");
  // The rebuilt map holds only the single /rsp value from the command line.
  EXPECT_EQ(switches.at(L"rsp"), std::vector<std::wstring>{a});
}

TEST_F(ResponseFiles, MissingFilesDirectoriesAndEmptyPathsAreSkipped) {
  ASSERT_EQ(mkdir((dir_ + "/dir").c_str(), 0755), 0);
  // A missing file, a folder and bad|name each add no text, but all three values stay in the map,
  // and so does /k.
  const std::wstring line = L"prog /rsp:" + name_of("missing.rsp") + L" /rsp:" + name_of("dir") +
                            L" /rsp:bad|name /k";
  wcmdlsw_t switches(line);
  EXPECT_EQ(expand(line, switches), L"  rsp: " + line + L"\n");
  EXPECT_EQ(switches.count(L"k"), 1u);
  EXPECT_EQ(switches.at(L"rsp").size(), 3u);
}

TEST_F(ResponseFiles, NothingHappensWithoutAValue) {
  const std::wstring line = L"prog /rsp /help";
  wcmdlsw_t switches(line);
  bool ran = true;
  // ran starts as true, so the false result shows that the call itself reported nothing to expand.
  EXPECT_EQ(expand(line, switches, &ran), L"");
  EXPECT_FALSE(ran);
  wcmdlsw_t none(L"prog /k");
  EXPECT_EQ(expand(L"prog /k", none, &ran), L"");
  EXPECT_FALSE(ran);
}

TEST_F(ResponseFiles, ValuesFollowInOrderAndNestedFilesAreNotRead) {
  const std::wstring c = file("c.rsp", "/o:c.ico");
  const std::wstring a = file("a.rsp", "/i:a1.png /rsp:" + platform::to_utf8(c));
  const std::wstring b = file("b.rsp", "/i:b1.png /o:b.ico");
  const std::wstring line = L"prog /o:cmd.ico /i:cmd.png /rsp:" + a + L" /rsp:" + b;
  wcmdlsw_t switches(line);
  const std::wstring written = expand(line, switches);
  // c's name appears in a's text but c is never read, so its /o:c.ico is absent and o takes b's
  // value.
  EXPECT_EQ(written, L"  rsp: " + line + L" /i:a1.png /rsp:" + c + L" /i:b1.png /o:b.ico\n");
  EXPECT_EQ(switches.at(L"i"), (std::vector<std::wstring>{L"cmd.png", L"a1.png", L"b1.png"}));
  EXPECT_EQ(switch_value(switches, L"o"), L"b.ico");
  // The three values are a and b from the command line, plus c from a's text.
  EXPECT_EQ(switches.at(L"rsp").size(), 3u);
}

TEST_F(ResponseFiles, SameFileTwiceIsAppendedTwice) {
  const std::wstring a = file("a.rsp", "/i:x");
  // Two different introducers naming the same file read it twice; nothing removes duplicates.
  const std::wstring line = L"prog /rsp:" + a + L" -rsp:" + a;
  wcmdlsw_t switches(line);
  expand(line, switches);
  EXPECT_EQ(switches.at(L"i"), (std::vector<std::wstring>{L"x", L"x"}));
}

TEST_F(ResponseFiles, EmptyFileAddsOneBlank) {
  const std::wstring e = file("empty.rsp", "");
  const std::wstring line = L"prog /rsp:" + e;
  wcmdlsw_t switches(line);
  // The joining blank is written even though the file text is empty.
  EXPECT_EQ(expand(line, switches), L"  rsp: " + line + L" \n");
}

TEST_F(ResponseFiles, Utf8BomIsKeptAndSwitchesStillCount) {
  const std::wstring f = file("bom.rsp", "\xEF\xBB\xBF/help:\xC3\xA4");
  // The BOM is kept as U+FEFF rather than dropped, and the switch after it is still found.
  EXPECT_EQ(read_response_file(wpath_t(f)), L"\uFEFF/help:\u00E4");
  const std::wstring line = L"prog /rsp:" + f;
  wcmdlsw_t switches(line);
  expand(line, switches);
  EXPECT_EQ(switch_value(switches, L"help"), L"\u00E4");
}

TEST_F(ResponseFiles, Utf16FileYieldsNoSwitches) {
  const std::string utf16("\xFF\xFE/\0k\0", 6);
  const std::wstring f = file("wide.rsp", utf16);
  const std::wstring text = read_response_file(wpath_t(f));
  // The zero bytes come through as NUL characters, so the "/" is followed by NUL and forms no
  // switch k.
  EXPECT_NE(text.find(std::wstring(L"/\0k\0", 4)), std::wstring::npos);
  const std::wstring line = L"prog /rsp:" + f;
  wcmdlsw_t switches(line);
  expand(line, switches);
  EXPECT_EQ(switches.count(L"k"), 0u);
}

TEST_F(ResponseFiles, UnreadableFileGivesEmptyText) {
  EXPECT_EQ(read_response_file(wpath_t(name_of("missing.rsp"))), L"");
  // A default-constructed path also gives empty text.
  EXPECT_EQ(read_response_file(wpath_t()), L"");
}

}  // namespace
}  // namespace tavrenso
