/*
 * Holds helpers for the kernel tests: converting paths to the backslash form, writing files, and
 * starting this same test program as a probe child. The probe child's PLATFORM_KERNEL_PROBE
 * variables select the one call it makes.
 */
#include "kernel_test_support.h"

#include <fstream>
#include <stdexcept>

#include "platform/text.h"
#include "support/process.h"

namespace kernel_test {

// Decodes with platform::from_utf8, then swaps every slash for a backslash, so "/tmp/a.png"
// becomes L"\tmp\a.png".
std::wstring windows_form(const std::string& posix_path) {
  std::wstring w = platform::from_utf8(posix_path);
  for (wchar_t& c : w)
    if (c == L'/') c = L'\\';
  return w;
}

// Throws if the stream failed to open or to write, so a test never goes on with a missing file.
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

const std::string& probe_program() { return test_support::runnable_copy(test_support::self_path()); }

child_result run_probe(const std::string& probe, const std::vector<std::string>& args,
                       const std::string& probe_path, bool as_nobody) {
  std::vector<std::string> argv{probe_program()};
  argv.insert(argv.end(), args.begin(), args.end());
  if (as_nobody) argv = test_support::as_nobody(argv);
  const test_support::run_result r = test_support::run(
      argv, "", {"PLATFORM_KERNEL_PROBE=" + probe, "PLATFORM_KERNEL_PROBE_PATH=" + probe_path});
  // Statuses of 1000 or more are reported as -1.
  return {r.status < 1000 ? r.status : -1, r.out};
}

}  // namespace kernel_test
