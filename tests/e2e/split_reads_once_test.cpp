// A split opens the icon as often for four images as for two: the file is
// read once for all its frames, not once per frame. Watched from outside
// with strace.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e/icon_e2e.h"

namespace {

// Opens of `icon` that can read it (not O_PATH) while splitting it.
int opens_for_reading(const std::string& icon, std::size_t images) {
  cli::temp_dir dir;
  std::vector<std::string> argv{"/usr/bin/strace", "-f", "-qq", "-e", "trace=open,openat,openat2",
                                "-E", "ASAN_OPTIONS=detect_leaks=0", "-o", dir / "trace", "--", TAVRENSO_EXE,
                                "/i:" + icon, "/s:" + dir.path()};
  const cli::result r = cli::run(argv);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(icon_e2e::listing(dir.path()).size(), images + 1) << icon;  // the images and the trace
  const std::string trace = cli::read_file(dir / "trace");
  const std::regex open_call(R"re(\b(?:open|openat|openat2)\((?:AT_FDCWD, )?"([^"]*)", ([A-Z_|]+))re");
  int reads = 0;
  for (std::sregex_iterator it(trace.begin(), trace.end(), open_call), end; it != end; ++it) {
    if ((*it)[1] == icon && std::string((*it)[2]).find("O_PATH") == std::string::npos) ++reads;
  }
  return reads;
}

TEST(SplitReadsOnce, OpensDoNotGrowWithTheImages) {
  const int two = opens_for_reading(icon_e2e::data("square.ico"), 2);
  const int four = opens_for_reading(icon_e2e::data("dupes.ico"), 4);
  EXPECT_GE(two, 1);
  EXPECT_EQ(four, two);
}

}  // namespace
