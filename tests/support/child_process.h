// Runs a piece of a test in a forked child, optionally as the unprivileged
// user 65534, and returns its exit code: for limits and rights that must not
// touch the test program itself.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <stdexcept>

namespace test_support {

constexpr unsigned nobody_id = 65534;

// -1 when the child did not exit normally; 126 when it could not drop rights.
inline int run_in_child(const std::function<int()>& work, bool as_nobody = false) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (as_nobody && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(nobody_id) != 0 || setuid(nobody_id) != 0))
      _exit(126);
    _exit(work());
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace test_support
