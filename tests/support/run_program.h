// Runs an outside program (called by full path) with bytes on its standard
// input and returns what it wrote to standard output: the independent readers
// (Python, iconv) that judge our output.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_support {

struct program_result {
  int exit_code = -1;  // -1 when it did not exit normally
  std::string out;
};

inline program_result run_program(const std::vector<std::string>& argv, const std::string& input = {}) {
  std::signal(SIGPIPE, SIG_IGN);  // a reader that quits early must not end the test
  int to_child[2], from_child[2];
  if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(to_child[0], 0);
    dup2(from_child[1], 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(to_child[0]);
  close(from_child[1]);
  // Write and read together so neither side blocks on a full pipe.
  program_result result;
  std::size_t written = 0;
  bool in_open = true, out_open = true;
  if (input.empty()) {
    close(to_child[1]);
    in_open = false;
  }
  while (in_open || out_open) {
    pollfd fds[2];
    nfds_t n = 0;
    if (out_open) fds[n++] = {from_child[0], POLLIN, 0};
    if (in_open) fds[n++] = {to_child[1], POLLOUT, 0};
    if (poll(fds, n, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (nfds_t i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == from_child[0]) {
        char buffer[65536];
        const ssize_t got = read(from_child[0], buffer, sizeof buffer);
        if (got > 0) result.out.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR) out_open = false;
      } else {
        const ssize_t put = write(to_child[1], input.data() + written, input.size() - written);
        if (put > 0) written += static_cast<std::size_t>(put);
        if (written == input.size() || (put < 0 && errno != EINTR && errno != EAGAIN)) {
          close(to_child[1]);
          in_open = false;
        }
      }
    }
  }
  close(from_child[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace test_support
