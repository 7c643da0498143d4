// Splitting icons into PNG files: names, contents compared with the images
// they came from, and the cases in which nothing happens.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/icon_e2e.h"

namespace {

namespace fs = std::filesystem;
using icon_e2e::data;

struct split_file {
  std::string name;
  std::string source;  // the image it must equal
  int frame;
};

// dir holds exactly files and others; each of files equals its source.
void expect_files(const std::string& dir, const std::vector<split_file>& files,
                  std::vector<std::string> others = {}) {
  for (const auto& f : files) others.push_back(f.name);
  std::sort(others.begin(), others.end());
  EXPECT_EQ(icon_e2e::listing(dir), others);
  for (const auto& f : files) {
    const cli::result same = icon_e2e::check_same(dir + "/" + f.name, f.source, f.frame);
    EXPECT_EQ(same.status, 0) << f.name << ": " << same.err;
  }
}

cli::result split(const std::string& icon, const std::string& dir, const std::string& cwd = "") {
  return cli::tavrenso({"/i:" + icon, "/s:" + dir}, cwd);
}

TEST(IconSplit, OurOwnIconsSplitBackIntoTheirImages) {
  for (const std::string type : {"/t:icon", "/t:icon2"}) {
    cli::temp_dir dir;
    fs::create_directory(dir / "out");
    const cli::result made =
        cli::tavrenso({type, "/i:" + data("gradient.png"), "/m:[0]<1>", "/r:[1]{256,256}", "/o:app.ico"}, dir.path());
    ASSERT_EQ(made.status, 0) << made.err;
    const cli::result r = split(dir / "app.ico", dir / "out");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, cli::banner);
    expect_files(dir / "out", {{"app_64x48.png", data("gradient.png"), 0}, {"app_256x256.png", dir / "app.ico", 1}});
  }
}

// Images of one size keep apart: _2, _3, ... counted in this run only, so a
// file of an earlier run under the first name is replaced, others stay.
TEST(IconSplit, RepeatedSizesGetNumberedNames) {
  cli::temp_dir dir;
  cli::write_file(dir / "dupes_16x16.png", "left from an earlier run");
  cli::write_file(dir / "dupes_32x32_2.png", "not this run's");
  const cli::result r = split(data("dupes.ico"), dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, cli::banner);
  const std::string icon = data("dupes.ico");
  expect_files(dir.path(),
               {{"dupes_16x16.png", icon, 0},
                {"dupes_16x16_2.png", icon, 1},
                {"dupes_32x32.png", icon, 2},
                {"dupes_16x16_3.png", icon, 3}},
               {"dupes_32x32_2.png"});
  EXPECT_EQ(cli::read_file(dir / "dupes_32x32_2.png"), "not this run's");
}

// The count comes from the first six bytes, but no more images are split
// than the decoder finds: a PNG once (its signature reads as 2573), each
// frame of a GIF ("GIF89a" reads as 24889) once.
TEST(IconSplit, NoMoreImagesThanTheFileHolds) {
  cli::temp_dir dir;
  EXPECT_EQ(split(data("gradient.png"), dir.path()).status, 0);
  EXPECT_EQ(split(data("frames.gif"), dir.path()).status, 0);
  expect_files(dir.path(), {{"gradient_64x48.png", data("gradient.png"), 0},
                            {"frames_20x10.png", data("frames.gif"), 0},
                            {"frames_20x10_2.png", data("frames.gif"), 1},
                            {"frames_20x10_3.png", data("frames.gif"), 2}});
}

// Names come from the file name up to its first dot; an empty stem still
// writes inside the directory.
TEST(IconSplit, NamesFromTheStem) {
  struct stem_case {
    std::string icon;
    std::vector<std::string> names;
  };
  for (const stem_case& c : std::vector<stem_case>{{"logo.small.ico", {"logo_16x16.png", "logo_32x32.png"}},
                                                   {".ico", {"_16x16.png", "_32x32.png"}}}) {
    cli::temp_dir dir;
    fs::create_directory(dir / "out");
    fs::copy_file(data("square.ico"), dir / c.icon);
    const cli::result r = split(c.icon, "out", dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    expect_files(dir / "out", {{c.names[0], data("square.ico"), 0}, {c.names[1], data("square.ico"), 1}});
    EXPECT_EQ(icon_e2e::listing(dir.path()).size(), 4u) << c.icon;  // out, its two files, the icon
  }
}

// Nothing happens, silently: no file, no line, exit code 0.
TEST(IconSplit, QuietNoOps) {
  struct quiet_case {
    const char* name;
    std::string icon_bytes;  // written to icon.ico unless the icon is a directory
    std::string icon;
    std::string dir;
  };
  const std::string header_without_images("\0\0\1\0\0\0\x10\x10", 8);
  for (const quiet_case& c : std::vector<quiet_case>{
           {"IconIsADirectory", "", "sub", "out"},
           {"DirectoryMissing", header_without_images, "icon.ico", "missing"},
           {"DirectoryIsAFile", header_without_images, "icon.ico", "icon.ico"},
           {"EmptyDirectoryValue", header_without_images, "icon.ico", ""},
           {"EmptyFile", "", "icon.ico", "out"},
           {"FourBytes", std::string("\0\0\1\0", 4), "icon.ico", "out"},
           {"CountZero", header_without_images, "icon.ico", "out"},
       }) {
    cli::temp_dir dir;
    fs::create_directory(dir / "out");
    fs::create_directory(dir / "sub");
    if (c.icon == "icon.ico") cli::write_file(dir / "icon.ico", c.icon_bytes);
    const auto before = icon_e2e::listing(dir.path());
    const cli::result r = split(c.icon, c.dir, dir.path());
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, cli::banner) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(icon_e2e::listing(dir.path()), before) << c.name;
  }
}

// Five bytes count an image that is not there: the load fails.
TEST(IconSplit, FiveBytesCountingAnImageFail) {
  cli::temp_dir dir;
  fs::create_directory(dir / "out");
  cli::write_file(dir / "icon.ico", std::string("\0\0\1\0\1", 5));
  const cli::result r = split("icon.ico", "out", dir.path());
  EXPECT_EQ(r.status, icon_e2e::failed);
  EXPECT_EQ(r.out, cli::banner);
  EXPECT_FALSE(r.err.empty());
  EXPECT_TRUE(icon_e2e::listing(dir / "out").empty());
}

// A name taken by a directory: the files before it stay, no partial or
// temporary file does.
TEST(IconSplit, OutputNameTakenByADirectory) {
  cli::temp_dir dir;
  fs::create_directory(dir / "dupes_32x32.png");
  const cli::result r = split(data("dupes.ico"), dir.path());
  EXPECT_EQ(r.status, icon_e2e::failed);
  EXPECT_EQ(r.err, "could not write the PNG file: Access was denied.\n");
  expect_files(dir.path(), {{"dupes_16x16.png", data("dupes.ico"), 0}, {"dupes_16x16_2.png", data("dupes.ico"), 1}},
               {"dupes_32x32.png"});
}

// A directory nobody may write to: the first save fails and leaves nothing.
TEST(IconSplit, NoRightToWrite) {
  SKIP_UNLESS_ROOT("run the program as another user");
  cli::temp_dir dir;
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  const icon_e2e::nobody_kit kit({data("dupes.ico")});
  const cli::result r = kit.run({"/i:" + kit.input("dupes.ico"), "/s:" + dir.path()});
  EXPECT_EQ(r.status, icon_e2e::failed);
  EXPECT_EQ(r.err, "could not write the PNG file: Access was denied.\n");
  EXPECT_TRUE(icon_e2e::listing(dir.path()).empty());
}

}  // namespace
