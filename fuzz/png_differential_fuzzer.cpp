// The PNG decoder's fast path against libpng alone, on the input as it is
// and with its chunk CRCs made right (so that damage reaches the image data
// behind them), for both targets. Any difference in verdict or pixels stops
// the run.
#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"
#include "support/png_differential.h"

namespace {

void check(const std::uint8_t* data, std::size_t size) {
  using platform::imaging::codec_detail::png_target;
  for (const png_target target : {png_target::native, png_target::bgra}) {
    const std::string why = png_differential::routes_differ(data, size, target);
    if (!why.empty()) {
      std::fprintf(stderr, "fast path and libpng differ (%s target): %s\n",
                   target == png_target::native ? "native" : "bgra", why.c_str());
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzz::max_input) return 0;
  check(data, size);
  const std::vector<std::uint8_t> fixed = png_differential::with_crcs_fixed(data, size);
  check(fixed.data(), fixed.size());
  return 0;
}
