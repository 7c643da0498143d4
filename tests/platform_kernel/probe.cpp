// When started with PLATFORM_KERNEL_PROBE set, this test program does one
// kernel call and prints its outcome instead of running the tests: the tests
// use it for a fresh process (command line, console) or another user.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <unistd.h>

#include "kernel_test_support.h"
#include "platform/kernel.h"
#include "platform/locale.h"
#include "platform/text.h"

namespace {

void print(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fflush(stdout);
}

int run(const std::string& probe, const std::string& path) {
  const std::wstring name = kernel_test::windows_form(path);
  if (probe == "cmdline") {
    print(platform::to_utf8(GetCommandLineW()));
  } else if (probe == "status") {
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ, 7, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      print("error=" + std::to_string(GetLastError()));
    } else {
      print("ok");
      CloseHandle(h);
    }
  } else if (probe == "delete") {
    print(DeleteFileW(name.c_str()) ? "ok" : "error=" + std::to_string(GetLastError()));
  } else if (probe == "console") {
    platform::prepare_console();
    std::wcout.imbue(platform::make_locale("de_DE"));
    std::wcout << L"Größe " << 1024 << L"\n";
    std::wcout << 1234567 << L' ' << 2.5 << L' ' << L"Жук 中 \U0001F600" << L'\n';
    std::wcout << L"raw:" << wchar_t(0xDCFF) << L"\n";
    std::wcout.flush();
    if (!std::wcout) return 2;
  } else {
    return 3;
  }
  return 0;
}

[[maybe_unused]] const bool probed = [] {
  const char* probe = std::getenv("PLATFORM_KERNEL_PROBE");
  if (probe == nullptr) return false;
  const char* path = std::getenv("PLATFORM_KERNEL_PROBE_PATH");
  _exit(run(probe, path ? path : ""));
}();

}  // namespace
