// How a cost grows: the same job at two sizes (or two jobs at one size) in
// one run, each timed at its best of a few runs, compared as a ratio. Never
// an absolute time: a loaded machine slows both alike.
#pragma once

#include <algorithm>
#include <chrono>

namespace test_support {

// job(n, mark) prepares an input of size n, then runs the part to judge
// between its two calls of mark() (untimed work may follow). The best time
// of three runs, in seconds.
template <typename Job>
double best_time(Job&& job, unsigned n) {
  double least = 1e300;
  for (int run = 0; run < 3; ++run) {
    std::chrono::steady_clock::time_point start{}, stop{};
    int marks = 0;
    job(n, [&] { (marks++ == 0 ? start : stop) = std::chrono::steady_clock::now(); });
    least = std::min(least, std::chrono::duration<double>(stop - start).count());
  }
  return std::max(least, 1e-9);
}

// The time at large over the time at small.
template <typename Job>
double growth(Job&& job, unsigned small, unsigned large) {
  const double a = best_time(job, small);
  return best_time(job, large) / a;
}

}  // namespace test_support
