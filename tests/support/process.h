// Child processes for tests: run a program and collect what it printed, as
// this user or as the unprivileged user 65534.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace test_support {

struct run_result {
  int status = -1;  // exit code, or 1000 + signal number
  std::string out;
  std::string err;
  double cpu_seconds = 0;  // processor time of the program and its threads, user and system
};

// Runs argv[0] (a full path) with the rest as its arguments, in `cwd` when
// given, with `extra_env` added to this process's environment. Standard
// input is /dev/null; output goes to files, so neither stream can block.
run_result run(const std::vector<std::string>& argv, const std::string& cwd = std::string(),
               const std::vector<std::string>& extra_env = {});

// argv run as user and group 65534 (through setpriv; needs root).
std::vector<std::string> as_nobody(const std::vector<std::string>& argv);

// A copy of `program` that user 65534 may run, in a folder everyone may
// enter (the build tree may lie below one they cannot reach). Made once.
const std::string& runnable_copy(const std::string& program);

// This test program's own path.
std::string self_path();

// Python from Debian with the arguments; Pillow is installed.
run_result python(const std::vector<std::string>& args);

}  // namespace test_support

// Tests that switch users or mount file systems need root; anyone else skips
// them, saying why.
#define SKIP_UNLESS_ROOT(why)                                                     \
  do {                                                                            \
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to " << why;                \
  } while (0)
