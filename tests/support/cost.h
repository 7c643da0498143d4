// How a program's cost grows with its input, judged without any absolute
// figure: processor time swells several-fold on a loaded machine, so a run
// on a big input is only ever compared with runs on a small one taken just
// before and after it.
#pragma once

#include <functional>
#include <string>

#include "support/process.h"

namespace test_support {

struct cost_growth {
  // Processor time of a big run over the larger of the small runs beside
  // it, the lowest over the rounds. Input ten times as big: about 10 when
  // the cost is linear, about 100 when it is quadratic.
  double ratio = 0;
  run_result small, big;  // the last of each
  std::string times;      // every run's processor time in order, for a failure message
};

// Runs small, big, small, big, small: `rounds` big runs, each between two
// small ones, judged by lowest_growth (support/growth.h). Load that swells a
// big run swells the runs beside it too, and one quiet round is enough, so
// the ratio stays near the program's own in either case. Stops at the first
// run that does not exit 0.
cost_growth cost_growth_of(const std::function<run_result()>& small, const std::function<run_result()>& big,
                           int rounds = 2);

}  // namespace test_support
