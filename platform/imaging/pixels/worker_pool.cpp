#include "imaging/pixels/worker_pool.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <pthread.h>
#include <signal.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform::imaging::detail {
namespace {

class worker_pool {
 public:
  void run(std::uint32_t helpers, const std::function<void()>& work) {
    std::unique_lock<std::mutex> busy(use_, std::try_to_lock);
    if (!busy) {
      work();
      return;
    }
    {
      std::lock_guard<std::mutex> hold(mutex_);
      // Helpers start with every signal blocked, so a signal always reaches a
      // thread that holds it while it creates and registers a temporary file.
      sigset_t all, before;
      sigfillset(&all);
      pthread_sigmask(SIG_SETMASK, &all, &before);
      try {
        while (threads_.size() < helpers) threads_.emplace_back([this] { serve(); });
      } catch (const std::system_error&) {
        // Fewer helpers, or none: the work gets done all the same.
      }
      pthread_sigmask(SIG_SETMASK, &before, nullptr);
      job_ = &work;
      open_ = std::min<std::size_t>(helpers, threads_.size());
      taken_ = finished_ = 0;
      ++generation_;
    }
    wake_.notify_all();
    work();
    std::unique_lock<std::mutex> hold(mutex_);
    open_ = taken_;  // helpers that wake up only now find nothing to join
    done_.wait(hold, [this] { return finished_ == taken_; });
    job_ = nullptr;
  }

 private:
  void serve() {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
      wake_.wait(hold, [&] { return generation_ != seen && taken_ < open_; });
      seen = generation_;
      ++taken_;
      const std::function<void()>* job = job_;
      hold.unlock();
      (*job)();
      hold.lock();
      if (++finished_ == taken_) done_.notify_one();
    }
  }

  std::mutex use_;    // one caller at a time
  std::mutex mutex_;  // everything below
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  const std::function<void()>* job_ = nullptr;
  std::uint64_t generation_ = 0;
  std::size_t open_ = 0, taken_ = 0, finished_ = 0;
};

}  // namespace

void run_on_helpers(std::uint32_t helpers, const std::function<void()>& work) {
  if (helpers == 0) {
    work();
    return;
  }
  // Never destroyed: its threads wait for work until the process ends.
  static worker_pool* const pool = new worker_pool;
  pool->run(helpers, work);
}

std::uint32_t usable_cores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return std::uint32_t(n);
  }
#endif
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? std::uint32_t(n) : 1u;
}

}  // namespace platform::imaging::detail
