// Identity and access checks on an open temporary file, and the signal
// handler that removes temporary files when the process is interrupted.
#include "platform/replace.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "platform/detail/win32.h"

namespace platform {
namespace {

bool native(const wchar_t* name, std::string& path) {
  return name != nullptr && map_windows_path(name, path) == 0 && !path.empty();
}

// A fixed table the handler can walk without allocating: a slot is armed
// only after its path is complete.
constexpr int slot_count = 16;
struct removal_slot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 armed
  char path[PATH_MAX];
};
removal_slot slots[slot_count];
constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_and_die(int signal_number) {
  for (removal_slot& slot : slots)
    if (slot.state.load(std::memory_order_acquire) == 2) ::unlink(slot.path);
  // Blocked while this handler runs: delivered with the default action as
  // soon as it returns, so the process ends by the signal.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

sigset_t cleanup_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : cleanup_signals) sigaddset(&set, signal_number);
  return set;
}

void install_handler_once() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  for (int signal_number : cleanup_signals) {
    struct sigaction old {};
    if (::sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = remove_and_die;
    action.sa_mask = cleanup_set();
    ::sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace

bool is_open_file(std::FILE* stream, const char* posix_name) {
  struct stat open_st {}, named_st {};
  return stream != nullptr && posix_name != nullptr && ::fstat(::fileno(stream), &open_st) == 0 &&
         ::lstat(posix_name, &named_st) == 0 && S_ISREG(named_st.st_mode) && S_ISREG(open_st.st_mode) &&
         open_st.st_dev == named_st.st_dev && open_st.st_ino == named_st.st_ino;
}

bool is_open_file(std::FILE* stream, const wchar_t* name) {
  std::string path;
  return native(name, path) && is_open_file(stream, path.c_str());
}

bool take_access_of(const char* posix_name, std::FILE* stream) {
  struct stat st {};
  if (stream == nullptr || posix_name == nullptr || ::lstat(posix_name, &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  const int fd = ::fileno(stream);
  // Owner first: a change of owner clears permission bits that the mode
  // then sets again. Not allowed to give the file away, a user may still
  // hand it to one of the user's own groups.
  if (::fchown(fd, st.st_uid, st.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
  return ::fchmod(fd, st.st_mode & 0777) == 0;
}

bool take_access_of(const wchar_t* name, std::FILE* stream) {
  std::string path;
  return native(name, path) && take_access_of(path.c_str(), stream);
}

int remove_on_signal(const char* posix_name) {
  if (posix_name == nullptr || *posix_name == '\0') return -1;
  std::string path = posix_name;
  if (path.size() >= PATH_MAX) return -1;
  if (path[0] != '/') {
    // The handler must not depend on the working folder staying put.
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return -1;
    path = std::string(cwd) + "/" + path;
    if (path.size() >= PATH_MAX) return -1;
  }
  install_handler_once();
  for (int i = 0; i < slot_count; ++i) {
    int expected = 0;
    if (!slots[i].state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].state.store(2, std::memory_order_release);
    return i;
  }
  return -1;
}

int remove_on_signal(const wchar_t* name) {
  std::string path;
  return native(name, path) ? remove_on_signal(path.c_str()) : -1;
}

void cancel_removal_on_signal(int ticket) {
  if (ticket >= 0 && ticket < slot_count) slots[ticket].state.store(0, std::memory_order_release);
}

signals_held::signals_held() noexcept {
  const sigset_t held = cleanup_set();
  ::pthread_sigmask(SIG_BLOCK, &held, &before_);
}

signals_held::~signals_held() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace platform
