// Temporary folders and child processes for the kernel tests.
#pragma once

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace kernel_test {

using temp_dir = test_support::temp_dir;

// The POSIX path as a Windows program would spell it: backslashes, wide.
std::wstring windows_form(const std::string& posix_path);

void write_file(const std::string& path, const std::string& bytes);

struct child_result {
  int exit_code;  // -1 when the child did not exit normally
  std::string out;
};

// Runs this test program as a probe (see probe.cpp) with the given arguments
// and extra environment, optionally as the unprivileged user 65534 through
// setpriv, and collects its standard output.
child_result run_probe(const std::string& probe, const std::vector<std::string>& args,
                       const std::string& probe_path = "", bool as_nobody = false);

// The path the probe program runs from (argv[0] of the child).
const std::string& probe_program();

}  // namespace kernel_test
