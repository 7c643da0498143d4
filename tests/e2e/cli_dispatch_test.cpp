// The choice between building and splitting, seen from the command line.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "cli_run.h"

namespace {

// A 16x16 RGBA PNG made by Pillow, an independent writer.
void make_png(const std::string& path, int width, int height) {
  // Writes a solid RGBA image of the given size through Python and Pillow. ASSERT_EQ in a void
  // helper only returns from the helper, so a failure here does not stop the calling test.
  const cli::result r = test_support::python({"-c",
                                              "import sys; from PIL import Image; "
                                              "Image.new('RGBA', (int(sys.argv[2]), int(sys.argv[3])), "
                                              "(200, 30, 60, 255)).save(sys.argv[1])",
                                              path, std::to_string(width), std::to_string(height)});
  ASSERT_EQ(r.status, 0) << r.err;
}

std::uint32_t u32(const std::string& b, std::size_t at) {
  // Reads a little-endian 32-bit value at byte offset at. The top byte is widened to uint32_t
  // before the shift by 24, so a byte of 0x80 or more does not land in the sign bit of int.
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
         static_cast<std::uint8_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

// The first bytes of the first entry image of an icon file.
std::string first_entry_start(const std::string& ico) {
  // 22 bytes are the 6-byte icon directory header plus the first 16-byte entry. That entry's image
  // offset occupies file bytes 18 to 21.
  if (ico.size() < 22) return std::string();
  const std::uint32_t offset = u32(ico, 18);
  // An empty result means the file ends before eight bytes past the offset. That makes the
  // caller's comparison fail instead of reading out of range.
  return ico.size() < offset + 8 ? std::string() : ico.substr(offset, 8);
}

// Pillow's view of an icon: "format WxH" of its largest image.
std::string pillow_view(const std::string& path) {
  const cli::result r = test_support::python(
      {"-c", "import sys; from PIL import Image; im = Image.open(sys.argv[1]); print(im.format, '%dx%d' % im.size)",
       path});
  // On failure the text becomes "error: " plus Python's stderr, so a mismatch shows why Pillow
  // could not read the file.
  return r.status == 0 ? r.out : "error: " + r.err;
}

// /t:icon stores PNG entries, which start with the PNG signature; /t:icon2 stores bitmaps, whose
// 40-byte info header starts with 0x28. The switch's value ignores case and the switch may lead
// with / or -. The last /t wins: icon2 then Icon gives PNG, and icon then icon2 gives bitmap.
TEST(CliDispatch, IconStoresPngEntriesIcon2Bitmaps) {
  cli::temp_dir dir;
  make_png(dir / "a.png", 16, 16);
  const struct {
    std::vector<std::string> formats;
    bool png_entry;
  } cases[] = {{{"/t:icon"}, true}, {{"/t:ICON2"}, false}, {{"/t:icon2", "/t:Icon"}, true}, {{"/t:icon", "-t:icon2"}, false}};
  for (const auto& c : cases) {
    std::vector<std::string> args = c.formats;
    args.push_back("/i:" + (dir / "a.png"));
    args.push_back("/o:" + (dir / "out.ico"));
    const cli::result r = cli::tavrenso(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // The progress lines name the files without their directories.
    EXPECT_EQ(r.out, cli::banner + "make icon:\n  load: a.png\n  save icon: out.ico\n");
    const std::string start = first_entry_start(cli::read_file(dir / "out.ico"));
    if (c.png_entry)
      EXPECT_EQ(start, "\x89PNG\r\n\x1A\n");
    else
      EXPECT_EQ(start.substr(0, 4), std::string("\x28\0\0\0", 4));  // 40-byte info header
    // Either way, Pillow must read the result as a 16x16 icon.
    EXPECT_EQ(pillow_view(dir / "out.ico"), "ICO 16x16\n");
  }
}

TEST(CliDispatch, SplitNeedsBothSwitches) {
  cli::temp_dir dir;
  make_png(dir / "a.png", 24, 24);
  ASSERT_EQ(cli::tavrenso({"/t:icon", "/i:" + (dir / "a.png"), "/o:" + (dir / "logo.small.ico")}).status, 0);
  ASSERT_TRUE(std::filesystem::create_directory(dir / "out"));

  const cli::result only_s = cli::tavrenso({"/s:" + (dir / "out")});
  EXPECT_EQ(only_s.out, cli::banner);
  EXPECT_TRUE(cli::read_file(dir / "out/logo_24x24.png").empty());

  const cli::result split = cli::tavrenso({"/i:" + (dir / "logo.small.ico"), "/s:" + (dir / "out")});
  EXPECT_EQ(split.status, 0) << split.err;
  EXPECT_EQ(split.out, cli::banner);
  EXPECT_EQ(pillow_view(dir / "out/logo_24x24.png"), "PNG 24x24\n");
}

// Folders of the program's own path that look like switches ("-t",
// "-help") are no switches: the split still happens.
TEST(CliDispatch, TheProgramsOwnPathIsNoSwitch) {
  cli::temp_dir dir;
  make_png(dir / "a.png", 24, 24);
  ASSERT_EQ(cli::tavrenso({"/t:icon", "/i:" + (dir / "a.png"), "/o:" + (dir / "a.ico")}).status, 0);
  for (const std::string folder : {"build-t", "kit-help"}) {
    const std::string program = dir / (folder + "/tavrenso");
    const std::string out = dir / (folder + "-out");
    std::filesystem::create_directories(dir / folder);
    std::filesystem::create_directory(out);
    // The program is copied so that its own path, not just the run's arguments, contains folder
    // names ending in -t or -help.
    std::filesystem::copy_file(TAVRENSO_EXE, program);
    const cli::result split = cli::run({program, "/i:" + (dir / "a.ico"), "/s:" + out});
    EXPECT_EQ(split.status, 0) << folder << ": " << split.err;
    EXPECT_EQ(split.out, cli::banner) << folder;
    EXPECT_EQ(pillow_view(out + "/a_24x24.png"), "PNG 24x24\n") << folder;
  }
}

// The output path uses backslashes and the input path contains blanks. The echoed file names and
// the readable icon show both were resolved to the right files.
TEST(CliDispatch, BackslashesAndBlanksInPaths) {
  cli::temp_dir dir;
  ASSERT_TRUE(std::filesystem::create_directory(dir / "my pics"));
  make_png(dir / "my pics/a b.png", 32, 32);
  std::string out_backslashed = dir / "out.ico";
  for (char& c : out_backslashed)
    if (c == '/') c = '\\';
  // The shell hands the blank over inside one argument, as after '/i:my pics/a b.png'.
  const cli::result r = cli::tavrenso({"/t:icon", "/i:" + (dir / "my pics/a b.png"), "/o:" + out_backslashed});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, cli::banner + "make icon:\n  load: a b.png\n  save icon: out.ico\n");
  EXPECT_EQ(pillow_view(dir / "out.ico"), "ICO 32x32\n");
}

// A missing input ends with status 255. stdout stops after the load line, the HRESULT text goes to
// stderr, and no output file is left behind.
TEST(CliDispatch, FailureEndsWith255AndTheTextOnStderr) {
  cli::temp_dir dir;
  const cli::result r = cli::tavrenso({"/t:icon", "/i:" + (dir / "missing.png"), "/o:" + (dir / "x.ico")});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, cli::banner + "make icon:\n  load: missing.png\n");
  EXPECT_EQ(r.err, "an exception has occurred. HRESULT: 0x80070002\n");
  EXPECT_TRUE(cli::read_file(dir / "x.ico").empty());
}

}  // namespace
