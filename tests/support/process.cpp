/*
 * Starts test programs with posix_spawn, captures their output in files inside a temporary folder,
 * and reports the exit status and processor time. The other helpers build argument lists for
 * running a program as user 65534 or under Python, or place a copy of a program where that user
 * can reach it.
 */
#include "support/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>

#include "support/files.h"
#include "support/temp_dir.h"

extern char** environ;

namespace test_support {
run_result run(const std::vector<std::string>& argv, const std::string& cwd,
               const std::vector<std::string>& extra_env) {
  temp_dir capture;
  const std::string out_path = capture / "out", err_path = capture / "err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 0, 1 and 2 are opened in the child before it runs, so it sees empty input and
  // writes straight to the capture files.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env_text;
  // The child gets this process's environment with extra_env appended after it.
  for (char** e = environ; *e; ++e) env_text.push_back(*e);
  env_text.insert(env_text.end(), extra_env.begin(), extra_env.end());
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn takes args[0] as a path and does not search PATH.
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  int wstatus = 0;
  rusage usage{};
  // wait4 is retried when a signal interrupts it, and the rusage it fills is the child's processor
  // time.
  while (wait4(pid, &wstatus, 0, &usage) < 0 && errno == EINTR) {
  }
  run_result r;
  // A child killed by signal 9 gives 1009.
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 1000 + WTERMSIG(wstatus);
  r.cpu_seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  return r;
}

std::vector<std::string> as_nobody(const std::vector<std::string>& argv) {
  std::vector<std::string> wrapped{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  wrapped.insert(wrapped.end(), argv.begin(), argv.end());
  return wrapped;
}

const std::string& runnable_copy(const std::string& program) {
  static std::mutex lock;
  static temp_dir dir;
  static std::map<std::string, std::string> copies;
  const std::lock_guard<std::mutex> hold(lock);
  auto found = copies.find(program);
  if (found == copies.end()) {
    // The count prefix keeps two programs with the same file name apart: a second program named
    // tool becomes 1-tool. The returned reference stays valid because std::map never moves its
    // entries.
    const std::string target = dir / (std::to_string(copies.size()) + "-" +
                                      std::filesystem::path(program).filename().string());
    std::filesystem::copy_file(program, target);
    ::chmod(target.c_str(), 0755);
    found = copies.emplace(program, target).first;
  }
  return found->second;
}

std::string self_path() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

run_result python(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"/usr/bin/python3"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv);
}

}  // namespace test_support
