// Response files given on the real command line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "cli_run.h"

namespace {

// This is the entry printed by /help:help; finding it shows that switch ran.
const std::string help_line = "  help : Zeigt diese Hilfe an.\n";

// Copies a fixture into dir so that the command line holds a predictable path.
std::string fixture(const cli::temp_dir& dir, const std::string& name) {
  const std::string target = dir / name;
  // Fixtures come from TEST_DATA_DIR/app and are copied into the temporary directory.
  cli::write_file(target, cli::read_file(std::string(TEST_DATA_DIR) + "/app/" + name));
  return target;
}

std::string command_line(const std::string& program, const std::string& args) {
  // The echoed "rsp:" line starts with the program as typed_program renders it, then the
  // arguments.
  return cli::typed_program(program) + " " + args;
}

// The file's text is appended to the echoed command line, and its /help:i is then obeyed.
TEST(CliRsp, FileTextIsAppendedShownAndObeyed) {
  cli::temp_dir dir;
  const std::string rsp = fixture(dir, "help_i.rsp");
  const cli::result r = cli::tavrenso({"/rsp:" + rsp});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, cli::banner + "  rsp: " + command_line(TAVRENSO_EXE, "/rsp:" + rsp) + " /help:i\n\n" +
                       "     i : \xC3\x96" "ffnet eine Bild-Datai. (/i:\"filename\")\n");
  EXPECT_EQ(r.err, "");
}

// A UTF-8 BOM stays in the echoed text, yet /help:help still runs after it.
TEST(CliRsp, Utf8BomCountsUtf16DoesNot) {
  cli::temp_dir dir;
  const std::string bom = fixture(dir, "bom_help.rsp");
  const cli::result with_bom = cli::tavrenso({"-rsp:" + bom});
  EXPECT_EQ(with_bom.out, cli::banner + "  rsp: " + command_line(TAVRENSO_EXE, "-rsp:" + bom) +
                              " \xEF\xBB\xBF/help:help\n" + help_line);

  const std::string wide = fixture(dir, "utf16_help.rsp");
  const cli::result utf16 = cli::tavrenso({"/rsp:" + wide});
  EXPECT_EQ(utf16.status, 0);
  // Decoded as UTF-8 every character is followed by a zero: no switch is found.
  EXPECT_EQ(utf16.out.find(help_line), std::string::npos);
  EXPECT_NE(utf16.out.find(std::string("/\0h\0e\0l\0p", 9)), std::string::npos);
}

// CR LF breaks and quotes appear verbatim in the echo. The quoted "t" still selects topic t, while
// the unknown /k produces nothing.
TEST(CliRsp, QuotedValuesAndLineBreaksInsideTheFile) {
  cli::temp_dir dir;
  const std::string rsp = fixture(dir, "crlf_quoted.rsp");
  const cli::result r = cli::tavrenso({"/rsp:" + rsp});
  EXPECT_EQ(r.out, cli::banner + "  rsp: " + command_line(TAVRENSO_EXE, "/rsp:" + rsp) +
                       " /k\r\n/help:\"t\"\r\n\n" +
                       "     t : Gibt das Ausgabe-Format an. (/t:format)\n"
                       "         Formate: icon (PNG Icon), icon2 (BMP Icon)\n");
}

// Nothing is appended for a missing file; the line ends after the command line and the other
// switch still runs.
TEST(CliRsp, MissingFileStillShowsTheLine) {
  cli::temp_dir dir;
  const cli::result r = cli::tavrenso({"/rsp:" + (dir / "none.rsp"), "/help:help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, cli::banner + "  rsp: " +
                       command_line(TAVRENSO_EXE, "/rsp:" + (dir / "none.rsp") + " /help:help") + "\n" +
                       help_line);
}

// The texts of a.rsp and b.rsp are appended in order. The /rsp inside a's text is echoed but not
// read, since no i entry appears. Of the topics k, t and help, only the last one, from b, is
// printed.
TEST(CliRsp, LaterFilesWinAndFilesAreNotExpandedTwice) {
  cli::temp_dir dir;
  const std::string inner = dir / "inner.rsp";
  cli::write_file(inner, "/help:i");
  const std::string a = dir / "a.rsp", b = dir / "b.rsp";
  cli::write_file(a, "/help:t /rsp:" + inner);
  cli::write_file(b, "/help:help");
  const cli::result r = cli::tavrenso({"/help:k", "/rsp:" + a, "/rsp:" + b});
  EXPECT_EQ(r.out, cli::banner + "  rsp: " +
                       command_line(TAVRENSO_EXE, "/help:k /rsp:" + a + " /rsp:" + b) + " /help:t /rsp:" +
                       inner + " /help:help\n" + help_line);
}

TEST(CliRsp, UnreadableFileCountsAsMissing) {
  // Unprivileged, even the file's owner cannot read it; root runs a copy of
  // the program as user 65534.
  cli::temp_dir dir;
  const std::string exe = dir / "tavrenso";
  cli::write_file(exe, cli::read_file(TAVRENSO_EXE));
  ASSERT_EQ(chmod(exe.c_str(), 0755), 0);
  const std::string rsp = dir / "secret.rsp";
  cli::write_file(rsp, "/help:help");
  // Mode 0 takes every permission from the file, so its owner cannot read it either.
  ASSERT_EQ(chmod(rsp.c_str(), 0), 0);

  std::vector<std::string> argv{exe, "/rsp:" + rsp};
  // A root process could read the file anyway, so as_nobody reruns the copy as user 65534.
  if (::geteuid() == 0) argv = test_support::as_nobody(argv);
  const cli::result r = cli::run(argv);
  EXPECT_EQ(r.status, 0) << r.err;
  // An unreadable file is treated like a missing one: the echo ends at the command line, and
  // /help:help in the file never runs.
  EXPECT_EQ(r.out, cli::banner + "  rsp: " + command_line(exe, "/rsp:" + rsp) + "\n");
  EXPECT_EQ(r.err, "");
}

}  // namespace
