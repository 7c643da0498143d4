// How the cost of work in this process grows: the part of a job it marks,
// timed at two sizes (or two jobs at one size), compared as a ratio. Never
// an absolute time. As in support/cost.h, each big run stands between two
// small ones and the lowest ratio over the rounds counts: load that swells a
// big run swells the runs beside it too, and one quiet round is enough.
#pragma once

#include <algorithm>
#include <chrono>

namespace test_support {

// job(n, mark) prepares an input of size n, then runs the part to judge
// between its two calls of mark() (untimed work may follow). Its time in
// seconds.
template <typename Job>
double marked_time(Job&& job, unsigned n) {
  std::chrono::steady_clock::time_point start{}, stop{};
  int marks = 0;
  job(n, [&] { (marks++ == 0 ? start : stop) = std::chrono::steady_clock::now(); });
  return std::max(std::chrono::duration<double>(stop - start).count(), 1e-9);
}

// The time of big over the larger time of small beside it, the lowest over
// three rounds: about the size ratio for linear work, its square for
// quadratic work.
template <typename Small, typename Big>
double cost_ratio(Small&& small, unsigned small_n, Big&& big, unsigned big_n) {
  double lowest = 1e300;
  double before = marked_time(small, small_n);
  for (int round = 0; round < 3; ++round) {
    const double b = marked_time(big, big_n);
    const double after = marked_time(small, small_n);
    lowest = std::min(lowest, b / std::max(before, after));
    before = after;
  }
  return lowest;
}

// The same job at two sizes.
template <typename Job>
double growth(Job&& job, unsigned small, unsigned large) {
  return cost_ratio(job, small, job, large);
}

}  // namespace test_support
