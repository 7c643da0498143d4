// Building icons as a user does: console lines, exit codes, the files made,
// and every icon read back by Pillow (and icotool for PNG entries).
#include <gtest/gtest.h>

#include "e2e/icon_e2e.h"

namespace {

using icon_e2e::data;
using icon_e2e::entry;
using icon_e2e::lines;

// Absolute path of the 64 x 48 test image that expand puts in place of "@G"; the cut and resize
// cases work in these numbers, e.g. a cut at {60,40} of 16x16 would reach 76 x 56, which is why
// CutOutsideTheImageFails expects a failure.
const std::string gradient = data("gradient.png");  // 64 x 48

// One command-line run and what it must leave behind. icon and error default to empty, so short
// rows can leave them out: an empty icon skips the check of x.ico, and an empty error with a
// nonzero status only requires that something was written to stderr.
struct console_case {
  const char* name;
  // The first argument also picks the kind of entries checked: exactly "/t:icon2" means bitmap
  // entries, anything else PNG.
  std::vector<std::string> args;  // "@G" stands for gradient.png
  std::vector<std::string> steps;
  int status;
  // Compared with icon_e2e::listing of the temporary directory, so directories count too, as "sub"
  // does in OutputInASubdirectory.
  std::vector<std::string> files;        // in the working directory afterwards
  std::vector<entry> icon = {};          // the entries of x.ico, when one is expected
  std::string error = "";                // stderr, when the run fails
};

// The argument is taken by value, so the table stays untouched. Only the first "@G" in each
// argument is replaced, e.g. "/mi:@G<1>" becomes "/mi:" + gradient + "<1>".
std::vector<std::string> expand(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (std::string a : args) {
    const auto at = a.find("@G");
    if (at != std::string::npos) a.replace(at, 2, gradient);
    out.push_back(a);
  }
  return out;
}

// The whole stderr text expected when an input cannot be loaded.
const std::string not_found = "an exception has occurred. HRESULT: 0x80070002\n";

// FixedOrderOfSteps traced: /i loads [0]; /mi adds one copy as [1]; /c cuts [0] to 32x32; /m
// appends a copy of the cut [0] as [2]; /r shrinks [0] to 16x16. That gives the entries 16x16
// (cut), 64x48, 32x32 (cut). With /k, ResizeKeepingAspect fits 64 x 48 into each box: {32,32}
// gives 32x24, {100,30} gives 40x30, and {0,32} leaves 64x48. In CopyRequests, [9] prints no line.
const std::vector<console_case> console_cases = {
    {"HeadingAlone", {"/t:icon"}, {"make icon:"}, 0, {}},
    {"LoadWithoutOutput", {"/t:icon", "/i:@G"}, {"make icon:", "  load: gradient.png"}, 0, {}},
    {"OutputWithoutImage", {"/t:icon", "/o:x.ico"}, {"make icon:"}, 0, {}},
    {"SwitchWithoutValueDoesNothing", {"/t:icon", "/i", "/i:", "/r", "/o:x.ico"}, {"make icon:"}, 0, {}},
    {"LastOutputCounts",
     {"/t:icon", "/i:@G", "/o:a.ico", "/o:x.ico"},
     {"make icon:", "  load: gradient.png", "  save icon: x.ico"},
     0,
     {"x.ico"},
     {{64, 48, gradient}}},
    {"KeepAspectWithoutResize",
     {"/t:icon", "/k", "/i:@G", "/o:x.ico"},
     {"make icon:", "  load: gradient.png", "  save icon: x.ico"},
     0,
     {"x.ico"},
     {{64, 48, gradient}}},
    // Whatever the order on the command line: i, mi, c, m, r, then o.
    {"FixedOrderOfSteps",
     {"/t:icon", "/o:x.ico", "/r:[0]{16,16}", "/m:[0]<1>", "/c:[0]{0,0,32,32}", "/mi:@G<1>", "/i:@G"},
     {"make icon:", "  load: gradient.png", "  load 1 copies of 'gradient.png'", "  cut image [0] - {0,0} 32x32",
      "  copy image 0 x 1", "  resize image [0] - 16x16", "  save icon: x.ico"},
     0,
     {"x.ico"},
     {{16, 16, gradient, 0, {0, 0, 32, 32}}, {64, 48, gradient}, {32, 32, gradient, 0, {0, 0, 32, 32}}}},
    {"ResizeRequests",
     {"/t:icon", "/i:@G", "/i:@G", "/r:[0]{16,16},[0]{32,32}", "/r:[0]{16,16}[1]{8,8}", "/r:x[1]{24,12}",
      "/r:[0]{16, 16}", "/r:[2]{16,16}", "/r:[4294967296]{1,1}", "/o:x.ico"},
     {"make icon:", "  load: gradient.png", "  load: gradient.png", "  resize image [0] - 16x16",
      "  resize image [0] - 32x32", "  resize image [1] - 8x8", "  resize image [1] - 24x12", "  save icon: x.ico"},
     0,
     {"x.ico"},
     {{32, 32, gradient, 0, {}, false, false}, {24, 12, gradient, 0, {}, false, false}}},
    {"ResizeKeepingAspect",
     {"/t:icon", "/i:@G", "/m:[0]<3>", "/k", "/r:[0]{32,32},[1]{0,32},[2]{32,24},[3]{100,30}", "/o:x.ico"},
     {"make icon:", "  load: gradient.png", "  copy image 0 x 3", "  resize image [0] - 32x32",
      "  resize image [1] - 0x32", "  resize image [2] - 32x24", "  resize image [3] - 100x30", "  save icon: x.ico"},
     0,
     {"x.ico"},
     {{32, 24, gradient}, {64, 48, gradient}, {32, 24, gradient}, {40, 30, gradient}}},
    {"ResizeToZeroKeepsTheImage",
     {"/t:icon2", "/i:@G", "/r:[0]{0,16}", "/o:x.ico"},
     {"make icon:", "  load: gradient.png", "  resize image [0] - 0x16", "  save icon: x.ico"},
     0,
     {"x.ico"},
     {{64, 48, gradient}}},
    {"CutRequests",
     {"/t:icon", "/i:@G", "/c:[0]{8,4,16,20},[3]{0,0,16,16}", "/o:x.ico"},
     {"make icon:", "  load: gradient.png", "  cut image [0] - {8,4} 16x20", "  save icon: x.ico"},
     0,
     {"x.ico"},
     {{16, 20, gradient, 0, {8, 4, 16, 20}}}},
    {"CutOutsideTheImageFails",
     {"/t:icon", "/i:@G", "/c:[0]{60,40,16,16}", "/o:x.ico"},
     {"make icon:", "  load: gradient.png", "  cut image [0] - {60,40} 16x16"},
     icon_e2e::failed,
     {}},
    {"CopyRequests",
     {"/t:icon", "/i:@G", "/m:[0]<2>,[2]<1>,[0]<0>,[9]<1>", "/o:x.ico"},
     {"make icon:", "  load: gradient.png", "  copy image 0 x 2", "  copy image 2 x 1", "  copy image 0 x 0",
      "  save icon: x.ico"},
     0,
     {"x.ico"},
     {{64, 48, gradient}, {64, 48, gradient}, {64, 48, gradient}, {64, 48, gradient}}},
    {"LoadCopies",
     {"/t:icon", "/mi:@G<2>", "/mi:@G", "/mi:@G<2> ", "/mi:missing.png<0>", "/o:x.ico"},
     {"make icon:", "  load 2 copies of 'gradient.png'", "  load 0 copies of 'missing.png'", "  save icon: x.ico"},
     0,
     {"x.ico"},
     {{64, 48, gradient}, {64, 48, gradient}}},
    {"LoadCopiesOfAnInvalidPath",
     {"/t:icon", "/mi:x<1>y.png<2>", "/o:x.ico"},
     {"make icon:", "  load 2 copies of ''"},
     icon_e2e::failed,
     {},
     {},
     not_found},
    {"MissingInput",
     {"/t:icon", "/i:missing.png", "/o:x.ico"},
     {"make icon:", "  load: missing.png"},
     icon_e2e::failed,
     {},
     {},
     not_found},
    {"InvalidInputPath",
     {"/t:icon2", "/i:a|b.png", "/o:x.ico"},
     {"make icon:", "  load: "},
     icon_e2e::failed,
     {},
     {},
     not_found},
    {"OutputInASubdirectory",
     {"/t:icon", "/i:@G", "/o:sub/x.ico"},
     {"make icon:", "  load: gradient.png", "  save icon: x.ico"},
     0,
     {"sub", "sub/x.ico"}},
};

// gtest prints a parameter with this in failure messages and test listings, so only the case name
// shows and not the struct.
void PrintTo(const console_case& c, std::ostream* os) { *os << c.name; }

class IconConsole : public ::testing::TestWithParam<console_case> {};

// Each case runs in a fresh temporary directory used as the working directory, so the listing
// shows only what this run made.
TEST_P(IconConsole, LinesExitCodeAndFiles) {
  const console_case& c = GetParam();
  cli::temp_dir dir;
  // Only OutputInASubdirectory has this shape of files. Its "sub" must exist before the run, since
  // the expected lines and files show the icon written there.
  if (c.files.size() == 2 && c.files[0] == "sub") std::filesystem::create_directory(dir / "sub");
  const cli::result r = cli::tavrenso(expand(c.args), dir.path());
  // The whole stdout is compared, so one missing or extra step line fails the case.
  EXPECT_EQ(r.out, lines(c.steps));
  EXPECT_EQ(r.status, c.status) << r.err;
  // A successful run must be silent on stderr. A failed one must match the expected text if one is
  // given, and otherwise must only not be empty.
  if (c.status == 0) {
    EXPECT_EQ(r.err, "");
  } else if (!c.error.empty()) {
    EXPECT_EQ(r.err, c.error);
  } else {
    EXPECT_FALSE(r.err.empty());
  }
  // For failing cases files is empty, so this also checks that no partial icon is left.
  EXPECT_EQ(icon_e2e::listing(dir.path()), c.files);
  if (!c.icon.empty()) {
    const std::string kind = c.args[0] == "/t:icon2" ? "bmp" : "png";
    // check_icon reads the icon back and exits with 0 only when its entries match c.icon in order;
    // its stderr explains a mismatch.
    const cli::result check = icon_e2e::check_icon(dir / "x.ico", kind, c.icon);
    EXPECT_EQ(check.status, 0) << check.err;
  }
}

// The name generator turns each case name into the test name, so names must be unique and valid
// gtest identifiers.
INSTANTIATE_TEST_SUITE_P(Table, IconConsole, ::testing::ValuesIn(console_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every decodable input format, stored as it is and scaled, both entry kinds.
struct format_case {
  const char* name;
  std::string file;
  int width, height;
  // The scaled entry is derived from this one, so its further fields carry over to both entries.
  entry original;  // what the stored, unscaled entry must show
};

const std::vector<format_case> format_cases = {
    {"Png", "gradient.png", 64, 48, {64, 48, data("gradient.png")}},
    {"Jpeg", "gradient.jpg", 64, 48, {64, 48, data("gradient.jpg"), 0, {}, true}},
    {"Gif", "gradient.gif", 64, 48, {64, 48, data("gradient.gif")}},
    {"Bmp", "gradient.bmp", 64, 48, {64, 48, data("gradient.bmp")}},
    {"Tiff", "gradient.tiff", 64, 48, {64, 48, data("gradient.tiff")}},
    {"IcoWithPngEntries", "square.ico", 16, 16, {16, 16, data("square.ico"), 0}},
    {"IcoWithBitmapEntries", "square_bmp.ico", 16, 16, {16, 16, data("square_bmp.ico"), 0}},
};

// Names the format and, from the bool, which entry kind the run asked for.
void PrintTo(const std::tuple<format_case, bool>& p, std::ostream* os) {
  *os << std::get<0>(p).name << (std::get<1>(p) ? " icon2" : " icon");
}

class IconFormats : public ::testing::TestWithParam<std::tuple<format_case, bool>> {};

// Each format is run with both entry kinds. [0] is copied to [1] and only [1] is resized, so the
// icon holds the stored original followed by a 40 x 30 copy.
TEST_P(IconFormats, StoredAndScaledEntriesShowTheInput) {
  const format_case& f = std::get<0>(GetParam());
  const bool bitmaps = std::get<1>(GetParam());
  cli::temp_dir dir;
  // The PNG-kind run writes the type in capitals and still expects success, so the type value must
  // be accepted in any case.
  const cli::result r = cli::tavrenso(
      {bitmaps ? "/t:icon2" : "/t:ICON", "/i:" + data(f.file), "/m:[0]<1>", "/r:[1]{40,30}", "/o:x.ico"},
      dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // The load line names only the file, even though the argument is a full path.
  EXPECT_EQ(r.out, lines({"make icon:", "  load: " + f.file, "  copy image 0 x 1", "  resize image [1] - 40x30",
                          "  save icon: x.ico"}));
  // Starts from the original so that the source and other fields match, and only the size changes.
  entry scaled = f.original;
  scaled.width = 40;
  scaled.height = 30;
  const cli::result check = icon_e2e::check_icon(dir / "x.ico", bitmaps ? "bmp" : "png", {f.original, scaled});
  EXPECT_EQ(check.status, 0) << check.err;
}

// Combine yields 7 formats x 2 kinds = 14 tests, named e.g. "PngIcon" and "PngIcon2".
INSTANTIATE_TEST_SUITE_P(Table, IconFormats, ::testing::Combine(::testing::ValuesIn(format_cases), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Icon2" : "Icon");
                         });

// Sizes of 256 and more are stored as 0 in the directory.
TEST(IconMake, LargeImagesAndBothEntryKinds) {
  for (const std::string kind : {"png", "bmp"}) {
    cli::temp_dir dir;
    // No /k is given, so 300x20 ignores the aspect ratio. Both entries are at least 256 wide, so
    // check_icon must find their sizes beyond the directory fields.
    const cli::result r = cli::tavrenso({kind == "png" ? "/t:icon" : "/t:icon2", "/i:" + gradient, "/m:[0]<1>",
                                         "/r:[0]{256,256},[1]{300,20}", "/o:x.ico"},
                                        dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const cli::result check = icon_e2e::check_icon(dir / "x.ico", kind, {{256, 256, gradient}, {300, 20, gradient}});
    EXPECT_EQ(check.status, 0) << kind << ": " << check.err;
  }
}

// An icon as input and output at once: the images are read before the icon
// is replaced.
TEST(IconMake, InputReplacedByItsOwnIcon) {
  cli::temp_dir dir;
  // The icon is copied into the temporary directory, so the relative /i: and /o: paths below
  // resolve to this same file.
  std::filesystem::copy_file(data("square.ico"), dir / "a.ico");
  const cli::result r = cli::tavrenso({"/t:icon", "/i:a.ico", "/r:[0]{8,8}", "/o:a.ico"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  // Exactly one file afterwards: the replacement left no temporary file behind.
  EXPECT_EQ(icon_e2e::listing(dir.path()), std::vector<std::string>{"a.ico"});
  // One 8 x 8 entry is expected, made from the one image /i: took out of square.ico.
  const cli::result check = icon_e2e::check_icon(dir / "a.ico", "png", {{8, 8, data("square.ico"), 0}});
  EXPECT_EQ(check.status, 0) << check.err;
}

}  // namespace
