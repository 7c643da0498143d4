// The kept helper threads block every signal, so a signal sent to the
// process reaches the thread that holds it around a temporary file's
// creation and registration, never a helper.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "imaging/pixels/worker_pool.h"

namespace pd = platform::imaging::detail;

namespace {

bool blocked_here(int signal) {
  sigset_t now;
  pthread_sigmask(SIG_BLOCK, nullptr, &now);
  return sigismember(&now, signal) == 1;
}

TEST(WorkerPool, HelpersBlockSignalsAndTheCallerKeepsItsMask) {
  constexpr std::uint32_t helpers = 3;
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<unsigned> arrived{0};
  std::mutex m;
  std::vector<bool> helper_blocks;  // SIGINT and SIGTERM both blocked, per helper
  pd::run_on_helpers(helpers, [&] {
    ++arrived;
    // Hold every call until all helpers are in, so each of them really runs.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (arrived < helpers + 1 && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
    if (std::this_thread::get_id() == caller) return;
    std::lock_guard<std::mutex> hold(m);
    helper_blocks.push_back(blocked_here(SIGINT) && blocked_here(SIGTERM) && blocked_here(SIGHUP));
  });
  ASSERT_EQ(helper_blocks.size(), helpers);
  for (const bool b : helper_blocks) EXPECT_TRUE(b);
  EXPECT_FALSE(blocked_here(SIGINT));
  EXPECT_FALSE(blocked_here(SIGTERM));
}

}  // namespace
