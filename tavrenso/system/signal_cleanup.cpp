#include "tavrenso/system/signal_cleanup.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/text.h"

namespace tavrenso {
namespace {

// A fixed table the handler can walk without allocating: a slot is armed
// only after its path is complete.
constexpr int slot_count = 16;
struct removal_slot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 armed
  char path[PATH_MAX] = {};  // all members initialised: constant-initialised, no page touched at start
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

}  // namespace

void remove_files_on_signals() {
  for (int signal_number : cleanup_signals) {
    struct sigaction old {};
    if (::sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = remove_and_die;
    action.sa_mask = cleanup_set();
    ::sigaction(signal_number, &action, nullptr);
  }
}

int remove_on_signal(const std::wstring& name) {
  std::string path = platform::native_path(name);
  if (path.empty() || path.size() >= PATH_MAX) return -1;
  if (path[0] != '/') {
    // The handler must not depend on the working folder staying put.
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return -1;
    path = std::string(cwd) + "/" + path;
    if (path.size() >= PATH_MAX) return -1;
  }
  for (int i = 0; i < slot_count; ++i) {
    int expected = 0;
    if (!slots[i].state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].state.store(2, std::memory_order_release);
    return i;
  }
  return -1;
}

void cancel_removal_on_signal(int ticket) {
  if (ticket >= 0 && ticket < slot_count) slots[ticket].state.store(0, std::memory_order_release);
}

signals_held::signals_held() noexcept {
  const sigset_t held = cleanup_set();
  ::pthread_sigmask(SIG_BLOCK, &held, &before_);
}

signals_held::~signals_held() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace tavrenso
