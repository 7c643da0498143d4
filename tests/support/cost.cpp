#include "support/cost.h"

#include <cstdio>

#include "support/growth.h"

namespace test_support {

cost_growth cost_growth_of(const std::function<run_result()>& small, const std::function<run_result()>& big,
                           int rounds) {
  cost_growth g;
  // Each run is kept and noted; a run that does not exit 0 ends the rounds.
  const auto measure = [&g](const char* kind, const std::function<run_result()>& run, run_result& kept) {
    kept = run();
    char text[64];
    std::snprintf(text, sizeof text, "%s%s %.3f s", g.times.empty() ? "" : ", ", kind, kept.cpu_seconds);
    g.times += text;
    return kept.status == 0 ? kept.cpu_seconds : -1.0;
  };
  g.ratio = lowest_growth([&] { return measure("small", small, g.small); }, [&] { return measure("big", big, g.big); },
                          rounds);
  return g;
}

}  // namespace test_support
