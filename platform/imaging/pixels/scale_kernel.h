// The scaler's filter weights, kept apart so they can be checked on their own.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::imaging::detail {

// The Catmull-Rom cubic (a = -0.5): interpolating, sharp, no ringing to speak of.
double catmull_rom(double x);

// Weights of one axis: output pixel i reads `count[i]` input pixels from
// `start[i]`, weighted by weights[i * taps ...]; each row of weights sums to 1.
struct axis_weights {
  std::uint32_t taps = 0;  // the widest window, the stride of `weights`
  std::vector<std::uint32_t> start;
  std::vector<std::uint32_t> count;
  std::vector<float> weights;
};

// Weights for resampling `in` pixels to `out`. When shrinking, the filter is
// widened by the scale factor so every input pixel contributes (no aliasing).
axis_weights make_axis_weights(std::uint32_t in, std::uint32_t out);

}  // namespace platform::imaging::detail
