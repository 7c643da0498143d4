// How a cost grows, never judged by an absolute time: each big run stands
// between two small ones and the lowest ratio over the rounds counts (load
// that swells a big run swells the runs beside it too, and one quiet round
// is enough). Here for work in this process, the part of a job it marks;
// support/cost.h judges whole runs of the program by the same rule.
#pragma once

#include <algorithm>
#include <chrono>
#include <limits>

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

// The scheme every cost test shares: small, big, small, big, ... with each
// big cost over the larger small cost beside it, the lowest over the rounds:
// about the size ratio for linear work, its square for quadratic work. A
// measure that gives a negative cost (a failed run) ends the rounds; the
// result is then what the rounds so far gave, infinity if none.
template <typename Small, typename Big>
double lowest_growth(Small&& small, Big&& big, int rounds) {
  double lowest = std::numeric_limits<double>::infinity();
  double before = small();
  for (int round = 0; round < rounds && before >= 0; ++round) {
    const double b = big();
    if (b < 0) break;
    const double after = small();
    if (after < 0) break;
    // The floor only keeps the ratio finite.
    lowest = std::min(lowest, b / std::max({before, after, 1e-9}));
    before = after;
  }
  return lowest;
}

// The time of big over small, as lowest_growth judges it over three rounds.
template <typename Small, typename Big>
double cost_ratio(Small&& small, unsigned small_n, Big&& big, unsigned big_n) {
  return lowest_growth([&] { return marked_time(small, small_n); }, [&] { return marked_time(big, big_n); }, 3);
}

// The same job at two sizes.
template <typename Job>
double growth(Job&& job, unsigned small, unsigned large) {
  return cost_ratio(job, small, job, large);
}

}  // namespace test_support
