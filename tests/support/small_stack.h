// Runs a function on a thread with a small stack, so a test shows that work
// on deep input does not recurse once per level.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <stdexcept>

namespace test_support {

constexpr std::size_t small_stack_bytes = 256 * 1024;

// Rethrows what the function threw; a crash from stack overflow ends the test.
inline void run_on_small_stack(const std::function<void()>& work, std::size_t stack_bytes = small_stack_bytes) {
  struct job_t {
    const std::function<void()>* work;
    std::exception_ptr error;
  } job{&work, nullptr};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  const int rc = pthread_create(
      &thread, &attr,
      [](void* arg) -> void* {
        auto* j = static_cast<job_t*>(arg);
        try {
          (*j->work)();
        } catch (...) {
          j->error = std::current_exception();
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) throw std::runtime_error("pthread_create failed");
  pthread_join(thread, nullptr);
  if (job.error) std::rethrow_exception(job.error);
}

}  // namespace test_support
