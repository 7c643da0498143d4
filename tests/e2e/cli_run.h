// Runs the built program and collects what it wrote and how it ended.
#pragma once

#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace cli {

using result = test_support::run_result;
using test_support::read_file;
using test_support::run;
using test_support::temp_dir;
using test_support::write_file;

// The program with the given arguments.
inline result tavrenso(const std::vector<std::string>& args, const std::string& cwd = std::string()) {
  std::vector<std::string> argv{TAVRENSO_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv, cwd);
}

// The program path as the command line shows it: backslashes, quoted when it
// holds a blank or a quote.
inline std::string typed_program(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  if (path.find_first_of(" \t\"") == std::string::npos) return path;
  std::string quoted = "\"";
  for (char c : path) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

inline const std::string banner = "TAVRENSO 2.0 (UNICODE)\n";

}  // namespace cli
