#include "support/cost.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace test_support {

cost_growth cost_growth_of(const std::function<run_result()>& small, const std::function<run_result()>& big,
                           int rounds) {
  cost_growth g;
  g.ratio = std::numeric_limits<double>::infinity();
  const auto note = [&g](const char* kind, const run_result& r) {
    char text[64];
    std::snprintf(text, sizeof text, "%s%s %.3f s", g.times.empty() ? "" : ", ", kind, r.cpu_seconds);
    g.times += text;
    return r.status == 0;
  };
  g.small = small();
  if (!note("small", g.small)) return g;
  for (int i = 0; i < rounds; ++i) {
    const double before = g.small.cpu_seconds;
    g.big = big();
    if (!note("big", g.big)) return g;
    g.small = small();
    if (!note("small", g.small)) return g;
    // A small run takes far longer than the clock resolves; the floor only
    // keeps the ratio finite.
    const double beside = std::max({before, g.small.cpu_seconds, 1e-6});
    g.ratio = std::min(g.ratio, g.big.cpu_seconds / beside);
  }
  return g;
}

}  // namespace test_support
