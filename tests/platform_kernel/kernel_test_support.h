// Temporary folders and child processes for the kernel tests.
#pragma once

#include <string>
#include <vector>

namespace kernel_test {

// A fresh folder under /tmp (mode 0755, so an unprivileged child can enter),
// removed with its contents at the end.
class temp_dir {
 public:
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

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
