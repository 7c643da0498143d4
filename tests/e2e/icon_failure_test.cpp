// Builds that cannot finish: each ends with the text on stderr and exit code
// -1, leaves any existing output as it was and no temporary file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <random>

#include "e2e/icon_e2e.h"

namespace {

namespace fs = std::filesystem;
using icon_e2e::data;
using icon_e2e::lines;

// An absolute path, so the program finds it from any working folder; the step lines still show
// only its file name, "gradient.png".
const std::string gradient = data("gradient.png");  // 64 x 48
// Not an icon at all: tests write these bytes first and compare them afterwards, so any change to
// a file the program had to leave alone shows at once.
const std::string old_bytes = "an icon the user made earlier";

// "png" picks /t:icon and any other kind /t:icon2, matching check_icon's "png" and "bmp" kinds.
std::string type_switch(const std::string& kind) { return kind == "png" ? "/t:icon" : "/t:icon2"; }

// The step lines reach "save icon", so loading succeeded and the failure comes only when the
// output is written; the listing proves the folder and its keep file were neither replaced nor
// emptied.
TEST(IconFailure, OutputNamingADirectoryIsReported) {
  for (const std::string kind : {"png", "bmp"}) {
    cli::temp_dir dir;
    fs::create_directory(dir / "x.ico");
    cli::write_file(dir / "x.ico/keep", old_bytes);
    const cli::result r = cli::tavrenso({type_switch(kind), "/i:" + gradient, "/o:x.ico"}, dir.path());
    EXPECT_EQ(r.status, icon_e2e::failed) << kind;
    EXPECT_EQ(r.out, lines({"make icon:", "  load: gradient.png", "  save icon: x.ico"}));
    EXPECT_EQ(r.err, "could not write the icon file: Access was denied.\n");
    EXPECT_EQ(icon_e2e::listing(dir.path()), (std::vector<std::string>{"x.ico", "x.ico/keep"}));
  }
}

// Names of the program's temporary files (no extension for /dev/full).
std::vector<std::string> temporary_names(const std::string& dir) {
  // Collected before and after a run, so names already present in the folder never count as left
  // behind.
  std::vector<std::string> names;
  // Only the top level is read, so /dev's subfolders are not walked; a name counts when it is
  // exactly eight characters, all capital letters or digits.
  for (const std::string& name : icon_e2e::listing(dir, false))
    if (name.size() == 8 && name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") == std::string::npos)
      names.push_back(name);
  return names;
}

// No working folder is given, so the empty default is passed to run.
TEST(IconFailure, DeviceIsNeverReplaced) {
  const auto before = temporary_names("/dev");
  const cli::result r = cli::tavrenso({"/t:icon", "/i:" + gradient, "/o:/dev/full"});
  EXPECT_EQ(r.status, icon_e2e::failed);
  EXPECT_EQ(r.err, "could not write the icon file: Access was denied.\n");
  // stat follows the name, and S_ISCHR proves /dev/full is still the character device rather than
  // a regular file moved into its place.
  struct stat st {};
  ASSERT_EQ(::stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(temporary_names("/dev"), before);
}

// A link named as the output is kept, and so is the file it points to.
TEST(IconFailure, OutputNamingALinkIsReported) {
  cli::temp_dir dir;
  cli::write_file(dir / "real.ico", old_bytes);
  // Since listing never follows links, x.ico appears under its own name whether or not the program
  // touched real.ico.
  fs::create_symlink(dir / "real.ico", dir / "x.ico");
  const cli::result r = cli::tavrenso({"/t:icon", "/i:" + gradient, "/o:x.ico"}, dir.path());
  EXPECT_EQ(r.status, icon_e2e::failed);
  EXPECT_EQ(r.err, "could not write the icon file: Access was denied.\n");
  EXPECT_TRUE(fs::is_symlink(dir / "x.ico"));
  EXPECT_EQ(cli::read_file(dir / "real.ico"), old_bytes);
  EXPECT_EQ(icon_e2e::listing(dir.path()), (std::vector<std::string>{"real.ico", "x.ico"}));
}

TEST(IconFailure, ReadOnlyOutputStaysAsItWas) {
  cli::temp_dir dir;
  cli::write_file(dir / "x.ico", old_bytes);
  // Only the read bits are left; the temporary folder itself stays writable, so the expected
  // denial shows the program honours the file's own mode rather than replacing the file inside the
  // folder.
  fs::permissions(dir / "x.ico", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const cli::result r = cli::tavrenso({"/t:icon", "/i:" + gradient, "/o:x.ico"}, dir.path());
  EXPECT_EQ(r.status, icon_e2e::failed);
  EXPECT_EQ(r.err, "could not write the icon file: Access was denied.\n");
  EXPECT_EQ(cli::read_file(dir / "x.ico"), old_bytes);
  EXPECT_EQ(icon_e2e::listing(dir.path()), std::vector<std::string>{"x.ico"});
}

TEST(IconFailure, OutputThatCannotBeNamed) {
  struct name_case {
    std::string output, shown, error;
  };
  // shown is what follows "save icon: " in the steps: only the file name for a path under a
  // missing folder, nothing for a name holding '|'; in both cases the listing must stay empty, so
  // nodir is never created.
  for (const name_case& c : std::vector<name_case>{
           {"nodir/x.ico", "x.ico", "could not write the icon file: A folder on the path does not exist.\n"},
           {"a|b.ico", "", "could not write the icon file: The file name, folder name or volume label is not valid.\n"}}) {
    cli::temp_dir dir;
    const cli::result r = cli::tavrenso({"/t:icon", "/i:" + gradient, "/o:" + c.output}, dir.path());
    EXPECT_EQ(r.status, icon_e2e::failed) << c.output;
    EXPECT_EQ(r.out, lines({"make icon:", "  load: gradient.png", "  save icon: " + c.shown}));
    EXPECT_EQ(r.err, c.error);
    EXPECT_TRUE(icon_e2e::listing(dir.path()).empty());
  }
}

TEST(IconFailure, NoRightToWrite) {
  // Running as another user needs root; other users skip the test.
  SKIP_UNLESS_ROOT("run the program as another user");
  for (const std::string kind : {"png", "bmp"}) {
    cli::temp_dir dir;
    cli::write_file(dir / "old.ico", old_bytes);
    // The kit copies the program and gradient.png into a folder anyone may read, while dir stays
    // owned by the test's user, so nobody can neither create new.ico nor replace old.ico.
    const icon_e2e::nobody_kit kit({gradient});
    // Both a fresh name and an existing file must be denied; after both runs only old.ico, with
    // its old bytes, may remain.
    for (const std::string output : {"new.ico", "old.ico"}) {
      const cli::result r = kit.run({type_switch(kind), "/i:" + kit.input("gradient.png"), "/o:" + output}, dir.path());
      EXPECT_EQ(r.status, icon_e2e::failed) << kind << " " << output;
      EXPECT_EQ(r.err, "could not write the icon file: Access was denied.\n");
    }
    EXPECT_EQ(cli::read_file(dir / "old.ico"), old_bytes);
    EXPECT_EQ(icon_e2e::listing(dir.path()), std::vector<std::string>{"old.ico"});
  }
}

// A 64 KiB file system: the entry image, or the icon around it, does not fit.
// Either way the text says what could not be written and why.
struct full_case {
  // Serves both as the printed case name and as the instance name the suite generator returns.
  const char* name;
  std::string kind;
  // Extra switches placed between the input and the output switch.
  std::vector<std::string> edits;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const full_case& c, std::ostream* os) { *os << c.name; }

class IconDiskFull : public ::testing::TestWithParam<full_case> {};

TEST_P(IconDiskFull, ExistingOutputSurvives) {
  SKIP_UNLESS_ROOT("mount a small file system");
  const full_case& c = GetParam();
  // old_bytes is written first, so the program must fail while a file it would replace already
  // sits on the full disk.
  icon_e2e::small_disk disk("64k");
  cli::write_file(disk / "x.ico", old_bytes);
  std::vector<std::string> args{type_switch(c.kind), "/i:" + gradient};
  args.insert(args.end(), c.edits.begin(), c.edits.end());
  args.push_back("/o:x.ico");
  const cli::result r = cli::tavrenso(args, disk.path());
  EXPECT_EQ(r.status, icon_e2e::failed) << r.out;
  // Unlike the access messages, the reason here is the system's own text for a full disk.
  EXPECT_EQ(r.err, "could not write the icon file: No space left on device\n");
  EXPECT_EQ(cli::read_file(disk / "x.ico"), old_bytes);
  EXPECT_EQ(icon_e2e::listing(disk.path()), std::vector<std::string>{"x.ico"});
}

// The two Too Large cases per kind differ in what overflows: one 128 x 128 entry, or four 60 x 60
// entries (the input plus three copies), each case named by its name field.
INSTANTIATE_TEST_SUITE_P(Table, IconDiskFull,
                         ::testing::Values(full_case{"PngEntryTooLarge", "png", {"/r:[0]{128,128}"}},
                                           full_case{"BmpEntryTooLarge", "bmp", {"/r:[0]{128,128}"}},
                                           full_case{"PngIconTooLarge", "png", {"/m:[0]<3>", "/r:[0]{60,60},[1]{60,60},[2]{60,60},[3]{60,60}"}},
                                           full_case{"BmpIconTooLarge", "bmp", {"/m:[0]<3>", "/r:[0]{60,60},[1]{60,60},[2]{60,60},[3]{60,60}"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IconFailure, InputKeptWhenItsReplacementDoesNotFit) {
  SKIP_UNLESS_ROOT("mount a small file system");
  icon_e2e::small_disk disk("64k");
  fs::copy_file(data("square.ico"), disk / "a.ico");
  // Input and output are the same file; the failed write must leave it byte for byte equal to the
  // fixture.
  const cli::result r = cli::tavrenso({"/t:icon", "/i:a.ico", "/r:[0]{128,128}", "/o:a.ico"}, disk.path());
  EXPECT_EQ(r.status, icon_e2e::failed);
  EXPECT_EQ(cli::read_file(disk / "a.ico"), cli::read_file(data("square.ico")));
  EXPECT_EQ(icon_e2e::listing(disk.path()), std::vector<std::string>{"a.ico"});
}

// Names from a generator seeded with the time could be foreseen: plant a
// file or a link under each of the first thousand names that such a
// generator draws in the seconds around the build. The build must succeed
// and touch none of them.
TEST(IconFailure, PlantedTemporaryNamesAreNeverUsed) {
  cli::temp_dir dir;
  cli::write_file(dir / "victim", old_bytes);
  std::vector<std::string> planted;
  // Seeds from one second before to three after cover generators seeded when the build starts.
  const auto now = static_cast<std::uint32_t>(std::time(nullptr));
  for (std::uint32_t seed = now - 1; seed <= now + 3; ++seed) {
    std::mt19937 engine(seed);
    for (int n = 0; n < 1000; ++n) {
      std::string name;
      for (int i = 0; i < 8; ++i) {
        // engine() gives 32 bits, so dividing by 2^32 puts u in [0, 1); u * 36 picks one of 36
        // characters, e.g. 2147483648 gives u = 0.5 and index 18, 'S'; the min keeps a rounded 36
        // in range.
        const double u = static_cast<double>(engine()) / 4294967296.0;
        name += "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[std::min(static_cast<int>(u * 36), 35)];
      }
      name += ".ico";
      // Two seeds may draw the same name; is_symlink is checked too because exists follows links
      // and reports false for a link to the absent file.
      if (fs::is_symlink(dir / name) || fs::exists(dir / name)) continue;
      // n % 3 == 0 plants a plain file, 1 a link to victim, 2 a dangling link to absent; writing
      // through any link would change victim or create absent, both checked below.
      if (n % 3 == 0)
        cli::write_file(dir / name, old_bytes);
      else
        fs::create_symlink(n % 3 == 1 ? dir / "victim" : dir / "absent", dir / name);
      planted.push_back(name);
    }
  }
  const cli::result r = cli::tavrenso({"/t:icon2", "/i:" + gradient, "/o:x.ico"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(cli::read_file(dir / "victim"), old_bytes);
  EXPECT_FALSE(fs::exists(dir / "absent"));
  std::vector<std::string> expected = planted;
  expected.push_back("victim");
  expected.push_back("x.ico");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(icon_e2e::listing(dir.path()), expected);
  for (const std::string& name : planted) {
    // Links are skipped here: a dangling one cannot be read, and the victim check already covers
    // the others.
    if (!fs::is_symlink(dir / name)) {
      EXPECT_EQ(cli::read_file(dir / name), old_bytes) << name;
    }
  }
  const cli::result check = icon_e2e::check_icon(dir / "x.ico", "bmp", {{64, 48, gradient}});
  EXPECT_EQ(check.status, 0) << check.err;
}

// An icon holds at most 65535 images: requests that would pass that stop
// right after their line, before any memory is spent on them.
TEST(IconLimits, CountsPastTheIconFormatStop) {
  struct limit_case {
    std::vector<std::string> edits;
    std::string last_line;
  };
  // Each request reaches 65536 images with the loaded input counted: 1 + 65535, or 1 + 40000 +
  // 25535 after cropping to 1 x 1; the stop comes at the step that passes the limit.
  for (const limit_case& c : std::vector<limit_case>{
           {{"/m:[0]<65535>"}, "  copy image 0 x 65535"},
           {{"/m:[0]<4294967295>"}, "  copy image 0 x 4294967295"},
           {{"/mi:" + gradient + "<65535>"}, "  load 65535 copies of 'gradient.png'"},
           {{"/c:[0]{0,0,1,1}", "/m:[0]<40000>,[0]<25535>"}, "  copy image 0 x 25535"}}) {
    cli::temp_dir dir;
    std::vector<std::string> args{"/t:icon", "/i:" + gradient};
    args.insert(args.end(), c.edits.begin(), c.edits.end());
    args.push_back("/o:x.ico");
    const cli::result r = cli::tavrenso(args, dir.path());
    EXPECT_EQ(r.status, icon_e2e::failed) << c.last_line;
    // Searching back from the next-to-last character skips the final newline, so the substring is
    // the last printed line with its newline.
    EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1), c.last_line + "\n");
    EXPECT_EQ(r.err, "an icon file holds at most 65535 images\n");
    EXPECT_TRUE(icon_e2e::listing(dir.path()).empty());
  }
}

// The input plus 65534 copies is exactly 65535, the largest count allowed.
TEST(IconLimits, FullestIconIsWritten) {
  // Many small files: on a file system of their own where root can mount one.
  cli::temp_dir plain;
  std::unique_ptr<icon_e2e::small_disk> disk;
  // Only root mounts a 32m tmpfs; others write the entries into an ordinary temporary folder.
  if (::geteuid() == 0) disk = std::make_unique<icon_e2e::small_disk>("32m");
  const std::string dir = disk ? disk->path() : plain.path();
  const cli::result r =
      cli::tavrenso({"/t:icon", "/i:" + gradient, "/c:[0]{0,0,1,1}", "/m:[0]<65534>", "/o:x.ico"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  // The "directory" check is told the count the icon must hold, 65535.
  const cli::result check = icon_e2e::checker({"directory", dir + "/x.ico", "65535"});
  EXPECT_EQ(check.status, 0) << check.err;
}

// Sizes near 2^31 with /k on the 64 x 48 image: a side past 2^31 counts as
// 2^31 - 1. Fitting both gives 2147483647 x 1610612735, over the pixel
// limit: refused before any scaling. Fitting a 1-pixel side gives 1 x 0,
// which stays 1 x 1.
TEST(IconLimits, HugeKeepAspectRequestsFailCleanly) {
  const struct {
    std::string request;
    int status;
    std::string err;
  } cases[] = {
      {"[0]{4294967295,4294967295}", icon_e2e::failed, "an image may hold at most 268435456 pixels (16384 x 16384)\n"},
      {"[0]{2147483648,1}", 0, ""},
      {"[0]{1,4294967295}", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    cli::temp_dir dir;
    const cli::result r = cli::tavrenso({"/t:icon", "/i:" + gradient, "/k", "/r:" + c.request, "/o:x.ico"}, dir.path());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    // A refused request leaves no file; the accepted ones yield one 1 x 1 entry whose size alone
    // is checked.
    if (c.status != 0) {
      EXPECT_TRUE(icon_e2e::listing(dir.path()).empty());
      continue;
    }
    const cli::result check = icon_e2e::check_icon(dir / "x.ico", "png", {{1, 1, gradient, 0, {}, false, false}});
    EXPECT_EQ(check.status, 0) << check.err;
  }
}

}  // namespace
