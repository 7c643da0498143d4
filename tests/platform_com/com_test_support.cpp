#include "com_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/shell.h"
#include "platform/text.h"

namespace com_test {

temp_dir::temp_dir() {
  char pattern[] = "/tmp/platform_com_XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // Readable by the unprivileged user of the permission probes.
  std::filesystem::permissions(path_, std::filesystem::perms::all);
}

temp_dir::~temp_dir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::wstring wide(const std::string& path) { return platform::from_utf8(path); }

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string probe_open_as_nobody(const std::string& path) {
  char exe[4096];
  ssize_t len = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (len <= 0) throw std::runtime_error("readlink failed");
  exe[len] = '\0';
  int pipe_fd[2];
  if (::pipe(pipe_fd) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe_fd[1], 1);
    ::close(pipe_fd[0]);
    ::setenv("PLATFORM_COM_PROBE_OPEN", path.c_str(), 1);
    ::execl("/usr/bin/setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", exe,
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_fd[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = ::read(pipe_fd[0], buf, sizeof buf)) > 0) out.append(buf, std::size_t(n));
  ::close(pipe_fd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return out;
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
  std::printf("%08X", static_cast<unsigned>(hr));
  std::fflush(stdout);
  ::_exit(0);
}();

}  // namespace
}  // namespace com_test
