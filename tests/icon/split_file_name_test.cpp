/*
 * Tests split_file_name, which builds the path of one image taken out of an icon. The path joins
 * the directory and a stem, then "_<width>x<height>", then "_<n>" only when the ordinal is above
 * 1, then ".png". The tests cover relative and POSIX directories, an empty stem, and numbers that
 * must not follow the global locale's digit grouping.
 */
#include <gtest/gtest.h>

#include <locale>

#include "tavrenso/icon/split_icon.h"

namespace {

using tavrenso::split_file_name;
using tavrenso::wpath_t;

TEST(SplitFileName, StemSizeAndOrdinal) {
  const wpath_t out(L"D:\\out");
  EXPECT_EQ(split_file_name(out, L"logo", 48, 48, 1).text(), L"D:\\out\\logo_48x48.png");
  // Ordinal 1 gets no suffix, and any later ordinal is appended after the size.
  EXPECT_EQ(split_file_name(out, L"logo", 48, 48, 2).text(), L"D:\\out\\logo_48x48_2.png");
  EXPECT_EQ(split_file_name(out, L"logo", 300, 20, 12).text(), L"D:\\out\\logo_300x20_12.png");
  EXPECT_EQ(split_file_name(wpath_t(L"out"), L"a", 16, 16, 1).text(), L"out\\a_16x16.png");
}

// An empty stem still names a file inside the directory.
TEST(SplitFileName, EmptyStemStaysInside) {
  EXPECT_EQ(split_file_name(wpath_t(L"D:\\out"), L"", 16, 16, 1).text(), L"D:\\out\\_16x16.png");
  // A slash-separated directory comes out with backslashes in the path text.
  EXPECT_EQ(split_file_name(wpath_t(L"/tmp/out"), L"", 16, 16, 1).text(), L"\\tmp\\out\\_16x16.png");
}

struct grouping : std::numpunct<wchar_t> {
  std::string do_grouping() const override { return "\3"; }
  wchar_t do_thousands_sep() const override { return L'.'; }
};

// Plain digits whatever the global locale says.
TEST(SplitFileName, NoDigitGrouping) {
  // Installs a global locale grouping digits by three with '.', under which 1024 would read
  // "1.024"; the previous locale is restored before the expectation runs.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new grouping));
  const std::wstring name = split_file_name(wpath_t(L"D:\\out"), L"big", 1024, 1024, 1000).text();
  std::locale::global(previous);
  EXPECT_EQ(name, L"D:\\out\\big_1024x1024_1000.png");
}

}  // namespace
