/*
 * Turns a resampling ratio into per-output-pixel windows of input pixels and Catmull-Rom weights,
 * one axis at a time; make_axis_weights calls catmull_rom for every tap and normalises each
 * window.
 */
#include "imaging/pixels/scale_kernel.h"

#include <algorithm>
#include <cmath>

namespace platform::imaging::detail {

double catmull_rom(double x) {
  constexpr double a = -0.5;
  x = std::fabs(x);
  // At x=0 this gives 1 and at x=1 it gives 0, so unscaled samples land exactly on input pixels.
  if (x < 1.0) return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
  if (x < 2.0) return ((a * x - 5.0 * a) * x + 8.0 * a) * x - 4.0 * a;
  return 0.0;
}

axis_weights make_axis_weights(std::uint32_t in, std::uint32_t out) {
  axis_weights aw;
  const double scale = double(in) / double(out);
  const double widen = std::max(scale, 1.0);
  const double support = 2.0 * widen;
  // For 100 to 50 pixels, scale 2 gives support 4 and taps 9; taps never exceeds the input width.
  aw.taps = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::ceil(support)) * 2 + 1, in);
  aw.start.resize(out);
  aw.count.resize(out);
  aw.weights.assign(std::size_t(out) * aw.taps, 0.0f);

  std::vector<double> w(aw.taps);
  for (std::uint32_t i = 0; i < out; ++i) {
    // Pixel centres sit at half-integers on both axes.
    const double center = (i + 0.5) * scale;
    // The window is clipped to the image, so edge pixels get fewer taps.
    const double lo = std::max(0.0, std::floor(center - support + 0.5));
    const double hi = std::min(double(in), std::floor(center + support + 0.5));
    std::uint32_t first = static_cast<std::uint32_t>(lo);
    std::uint32_t n = hi > lo ? static_cast<std::uint32_t>(hi - lo) : 0;
    n = std::min(n, aw.taps);
    double sum = 0.0;
    for (std::uint32_t k = 0; k < n; ++k) {
      w[k] = catmull_rom((first + k + 0.5 - center) / widen);
      sum += w[k];
    }
    if (n == 0 || sum == 0.0) {
      // Cannot happen for this kernel; nearest pixel as a safe answer.
      first = std::min(static_cast<std::uint32_t>(center), in - 1);
      n = 1;
      w[0] = sum = 1.0;
    }
    // Trim zero weights at the ends (the kernel is 0 at exactly +-2).
    std::uint32_t skip = 0;
    while (n > 1 && w[skip] == 0.0) { ++skip; --n; }
    while (n > 1 && w[skip + n - 1] == 0.0) --n;
    aw.start[i] = first + skip;
    aw.count[i] = n;
    float* dst = &aw.weights[std::size_t(i) * aw.taps];
    // Dividing by the clipped window's sum keeps each row summing to 1 at the edges too.
    for (std::uint32_t k = 0; k < n; ++k) dst[k] = static_cast<float>(w[skip + k] / sum);
  }
  return aw;
}

}  // namespace platform::imaging::detail
