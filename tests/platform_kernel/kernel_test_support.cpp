#include "kernel_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/text.h"

extern char** environ;

namespace kernel_test {

temp_dir::temp_dir() {
  char templ[] = "/tmp/platform-kernel-XXXXXX";
  if (mkdtemp(templ) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
  chmod(path_.c_str(), 0755);
}

temp_dir::~temp_dir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::wstring windows_form(const std::string& posix_path) {
  std::wstring w = platform::from_utf8(posix_path);
  for (wchar_t& c : w)
    if (c == L'/') c = L'\\';
  return w;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

const std::string& probe_program() {
  // A copy in a folder everyone may enter: the build tree may lie below a
  // folder that the unprivileged user cannot reach.
  static temp_dir dir;
  static const std::string program = [] {
    const std::string target = dir / "kernel-probe";
    std::filesystem::copy_file("/proc/self/exe", target);
    chmod(target.c_str(), 0755);
    return target;
  }();
  return program;
}

child_result run_probe(const std::string& probe, const std::vector<std::string>& args,
                       const std::string& probe_path, bool as_nobody) {
  std::vector<std::string> argv;
  if (as_nobody) {
    argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  argv.push_back(probe_program());
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back("PLATFORM_KERNEL_PROBE=" + probe);
  env.push_back("PLATFORM_KERNEL_PROBE_PATH=" + probe_path);

  std::vector<char*> cargv, cenv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execve(cargv[0], cargv.data(), cenv.data());
    _exit(127);
  }
  close(fds[1]);
  child_result result{-1, {}};
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) result.out.append(buf, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

}  // namespace kernel_test
