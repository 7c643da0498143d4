// Times the high-quality cubic scaler on the icon sizes: a 2048x2048
// straight-alpha image scaled to 256, 128, 64, 48, 32, 24 and 16 pixels.
// usage: bench_scale [runs]   (prints the best of `runs` per size, default 5,
// and of all sizes in one call)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "imaging/pixels/scale.h"

namespace pi = platform::imaging;

// Times the scaler once per size, then once for all sizes together.
int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  constexpr std::uint32_t side = 2048;
  // Four bytes per pixel in B, G, R, A order: 2048 x 2048 x 4 is 16 MiB.
  std::vector<std::uint8_t> pixels(std::size_t(side) * side * 4);
  std::uint32_t noise = 12345;
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      // A fixed seed and step give every run the same image.
      noise = noise * 1664525u + 1013904223u;
      std::uint8_t* p = &pixels[(std::size_t(y) * side + x) * 4];
      // Blue, green and alpha are gradients that just reach 255 without wrapping: x >> 3 tops out
      // at 2047 >> 3 = 255, and (x + y) >> 4 at 4094 >> 4 = 255.
      p[0] = std::uint8_t(x >> 3);
      p[1] = std::uint8_t(y >> 3);
      p[2] = std::uint8_t(noise >> 24);
      p[3] = std::uint8_t((x + y) >> 4);
    }
  }
  // Rows are packed, so the stride is 2048 x 4 = 8192 bytes.
  const pi::pixel_view src{side, side, GUID_WICPixelFormat32bppBGRA, std::size_t(side) * 4, pixels.data(), nullptr, 0};

  double total = 0;
  std::printf("scale 2048x2048 32bppBGRA, best of %d runs\n", runs);
  for (std::uint32_t size : {256u, 128u, 64u, 48u, 32u, 24u, 16u}) {
    std::vector<std::uint8_t> out(std::size_t(size) * size * 4);
    // Starts above any real time, so the first run always sets it.
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
      const auto start = std::chrono::steady_clock::now();
      const HRESULT hr = pi::scale_hq_cubic(src, size, size, out.data(), std::size_t(size) * 4);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (FAILED(hr)) {
        std::fprintf(stderr, "scale to %u failed: 0x%08X\n", size, static_cast<unsigned>(hr));
        return 1;
      }
      best = std::min(best, ms);
    }
    // The sum of the separate bests, to set beside the single call's time.
    total += best;
    std::printf("%4ux%-4u %8.2f ms\n", size, size, best);
  }
  std::printf("all sizes %7.2f ms\n", total);

  // The same sizes in one call, which converts each source row once for all.
  std::vector<std::vector<std::uint8_t>> outs;
  std::vector<pi::scale_target> targets;
  for (std::uint32_t size : {256u, 128u, 64u, 48u, 32u, 24u, 16u}) {
    // Moving an inner vector keeps its storage, so the data pointers taken here stay valid as outs
    // grows.
    outs.emplace_back(std::size_t(size) * size * 4);
    targets.push_back(pi::scale_target{size, size, outs.back().data(), std::size_t(size) * 4});
  }
  double best = 1e300;
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    const HRESULT hr = pi::scale_hq_cubic_many(src, targets.data(), targets.size());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (FAILED(hr)) {
      std::fprintf(stderr, "scale to all sizes failed: 0x%08X\n", static_cast<unsigned>(hr));
      return 1;
    }
    best = std::min(best, ms);
  }
  std::printf("together  %7.2f ms\n", best);
  return 0;
}
