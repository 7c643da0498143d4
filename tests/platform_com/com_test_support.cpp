/*
 * Supplies the probe child used by the other-user tests. probe_open_as_nobody reruns a runnable
 * copy of this program as the nobody user with PLATFORM_COM_PROBE_OPEN set to the path, and
 * returns what the child printed. In the child, the static initializer below sees that variable
 * before any test runs, opens the path once and prints the resulting HRESULT.
 */
#include "com_test_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/shell.h"
#include "platform/text.h"
#include "support/process.h"

namespace com_test {

std::wstring wide(const std::string& path) { return platform::from_utf8(path); }

std::string probe_open_as_nobody(const std::string& path) {
  return test_support::run(test_support::as_nobody({test_support::runnable_copy(test_support::self_path())}), "",
                           {"PLATFORM_COM_PROBE_OPEN=" + path})
      .out;
}

namespace {

// Probe mode: one open, its result printed, no tests run.
[[maybe_unused]] const bool probed = [] {
  const char* path = std::getenv("PLATFORM_COM_PROBE_OPEN");
  if (path == nullptr) return false;
  IStream* stream = nullptr;
  HRESULT hr = SHCreateStreamOnFileEx(platform::from_utf8(path).c_str(), STGM_READ | STGM_SHARE_DENY_WRITE,
                                      0x80, FALSE, nullptr, &stream);
  if (stream) stream->Release();
  // Fixed width gives eight hex digits that callers compare as text. The flush is needed because
  // _exit does not flush stdio buffers.
  std::printf("%08X", static_cast<unsigned>(hr));
  std::fflush(stdout);
  ::_exit(0);
}();

}  // namespace
}  // namespace com_test
