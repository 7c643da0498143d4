// The scaler's bits do not depend on how it runs: vector path and width,
// pixels in flight, threads, two passes or bands. A plain one-pixel-at-a-time rendering of the
// same arithmetic, in the same order, must give the same bytes.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "imaging/pixels/scale.h"
#include "imaging/pixels/scale_kernel.h"

namespace pi = platform::imaging;

namespace {

using bytes = std::vector<std::uint8_t>;
// How the reference reads and writes the fourth byte. straight multiplies colour by alpha/255
// before filtering and divides it back after. premultiplied filters the bytes as they are and
// clamps colour to alpha. none reads alpha as 255 and always writes 0xFF.
enum class alpha { straight, premultiplied, none };

// Clamps to [0, 255], then rounds half up by adding 0.5 and truncating. For example 127.5 gives
// 128, -3 gives 0 and 300 gives 255.
std::uint8_t to_byte(float v) {
  v = std::min(std::max(v, 0.0f), 255.0f);
  return static_cast<std::uint8_t>(v + 0.5f);
}

// Premultiplied floats; each output pixel sums its even taps and its odd
// taps apart, each output row its window top down.
bytes reference(const bytes& src, std::uint32_t sw, std::uint32_t sh, alpha ak, std::uint32_t w, std::uint32_t h) {
  // Output i reads count[i] consecutive source entries from start[i]. Its weights sit at i * taps
  // + k, so taps is the row length of the weights table. hw maps sw columns to w, and vw maps sh
  // rows to h.
  const pi::detail::axis_weights hw = pi::detail::make_axis_weights(sw, w);
  const pi::detail::axis_weights vw = pi::detail::make_axis_weights(sh, h);
  // Every source row, already filtered horizontally: sh rows of w pixels, four floats each. This
  // lets the vertical pass read any window.
  std::vector<float> filtered(std::size_t(sh) * w * 4);
  std::vector<float> row(std::size_t(sw) * 4);
  for (std::uint32_t y = 0; y < sh; ++y) {
    for (std::uint32_t x = 0; x < sw; ++x) {
      const std::uint8_t* p = &src[(std::size_t(y) * sw + x) * 4];
      // A byte format without alpha is treated as fully opaque, so its colour passes through the
      // premultiply step unchanged.
      const std::uint32_t a = ak == alpha::none ? 255u : p[3];
      for (int c = 0; c < 3; ++c)
        row[x * 4 + c] = ak == alpha::straight ? float(p[c] * a) * (1.0f / 255.0f) : float(p[c]);
      row[x * 4 + 3] = float(a);
    }
    for (std::uint32_t x = 0; x < w; ++x) {
      float even[4] = {0, 0, 0, 0}, odd[4] = {0, 0, 0, 0};
      for (std::uint32_t k = 0; k < hw.count[x]; ++k) {
        const float weight = hw.weights[std::size_t(x) * hw.taps + k];
        // Float addition is not associative. Summing even and odd taps apart, then adding the two,
        // fixes one exact result.
        float* acc = k % 2 ? odd : even;
        for (int c = 0; c < 4; ++c) acc[c] += weight * row[(hw.start[x] + k) * 4 + c];
      }
      for (int c = 0; c < 4; ++c) filtered[(std::size_t(y) * w + x) * 4 + c] = even[c] + odd[c];
    }
  }
  bytes out(std::size_t(w) * h * 4);
  for (std::uint32_t o = 0; o < h; ++o) {
    for (std::uint32_t x = 0; x < w; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (std::uint32_t k = 0; k < vw.count[o]; ++k) {
        const float weight = vw.weights[std::size_t(o) * vw.taps + k];
        const float* f = &filtered[(std::size_t(vw.start[o] + k) * w + x) * 4];
        // The first tap sets the sum and later taps add to it, top row first. This gives one fixed
        // order of float operations.
        for (int c = 0; c < 4; ++c) acc[c] = k == 0 ? weight * f[c] : acc[c] + weight * f[c];
      }
      std::uint8_t* d = &out[(std::size_t(o) * w + x) * 4];
      // Negative cubic lobes can push the alpha sum outside the byte range, so it is clamped
      // before use.
      const float a = std::min(std::max(acc[3], 0.0f), 255.0f);
      if (ak == alpha::straight) {
        // Alpha is rounded to a byte first. If that byte is 0, colour is 0 too. Otherwise colour
        // is multiplied by 255 over the unrounded clamped alpha. For example 100.39 at alpha 128
        // becomes about 200. A nonzero byte implies alpha of at least 0.5, so the division is
        // never by zero.
        const std::uint8_t a8 = to_byte(a);
        const float f = a8 ? 255.0f / a : 0.0f;
        for (int c = 0; c < 3; ++c) d[c] = to_byte(acc[c] * f);
        d[3] = a8;
      } else if (ak == alpha::premultiplied) {
        // Colour is capped at the clamped alpha before rounding. Because to_byte never decreases,
        // the written colour never exceeds the written alpha.
        for (int c = 0; c < 3; ++c) d[c] = to_byte(std::min(acc[c], a));
        d[3] = to_byte(a);
      } else {
        // Colour is written as filtered, and the fourth byte is always 0xFF.
        for (int c = 0; c < 3; ++c) d[c] = to_byte(acc[c]);
        d[3] = 0xFF;
      }
    }
  }
  return out;
}

// The seed makes every case reproducible. Each pixel draws alpha first, then three colours,
// keeping the low byte of each draw. For premultiplied input, colour becomes v * a / 255 in
// integer division, so it never exceeds alpha. For example v 200 at a 128 gives 100.
bytes noise(std::uint32_t w, std::uint32_t h, alpha ak, unsigned seed) {
  std::mt19937 gen(seed);
  bytes px(std::size_t(w) * h * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    const std::uint8_t a = static_cast<std::uint8_t>(gen());
    for (int c = 0; c < 3; ++c) {
      const std::uint8_t v = static_cast<std::uint8_t>(gen());
      px[i + c] = ak == alpha::premultiplied ? static_cast<std::uint8_t>(v * a / 255) : v;
    }
    px[i + 3] = a;
  }
  return px;
}

// Wraps src as a tightly packed view with stride sw * 4. It scales into a tightly packed output
// and expects S_OK.
bytes scaled(const bytes& src, std::uint32_t sw, std::uint32_t sh, const GUID& format, std::uint32_t w,
             std::uint32_t h) {
  bytes out(std::size_t(w) * h * 4);
  const pi::pixel_view v{sw, sh, format, std::size_t(sw) * 4, src.data(), nullptr, 0};
  EXPECT_EQ(pi::scale_hq_cubic(v, w, h, out.data(), std::size_t(w) * 4), S_OK);
  return out;
}

// Runs f with this thread allowed on one core only, then restores the mask.
template <class F>
void on_one_core(const F& f) {
  // The lowest-numbered CPU in the current mask becomes the only one allowed. Pid 0 means the
  // calling thread. If either affinity call fails, the ASSERT returns before f runs. A failed
  // ASSERT inside f only leaves f, so the full mask is still restored afterwards.
  cpu_set_t all, one;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &all)) {
      CPU_SET(c, &one);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  f();
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

// Source size sw x sh and target size w x h.
struct shape {
  std::uint32_t sw, sh, w, h;
};

// Every available path, shape and format is compared with the reference twice. The first run may
// use all cores and the second is pinned to one. Whatever the scaler does with the cores it may
// use, both runs must give the reference bytes.
TEST(ScaleExact, SameBytesAsPlainArithmeticOnOneCoreAndOnAll) {
  // Large sources run on threads: narrow results through one buffer of
  // filtered rows (1024x2048 -> 128x2 only when that buffer may grow with
  // the cores), wide ones in bands. Odd widths leave pixels outside the
  // groups of four; uneven ratios give neighbours different tap counts.
  const shape shapes[] = {{2048, 1024, 256, 128}, {2048, 1024, 37, 15}, {2048, 1024, 2001, 1000},
                          {1200, 1000, 2401, 1999}, {600, 2000, 3, 2000}, {13, 9, 30, 20},
                          {1024, 2048, 128, 2}, {7, 5, 3, 2}, {1, 1, 5, 3}};
  // BGRA is taken as straight alpha, PRGBA as premultiplied, and BGR as having none. The reference
  // treats the first three channels alike, so channel order does not matter to it.
  const struct {
    GUID format;
    alpha ak;
  } formats[] = {{GUID_WICPixelFormat32bppBGRA, alpha::straight},
                 {GUID_WICPixelFormat32bppPRGBA, alpha::premultiplied},
                 {GUID_WICPixelFormat32bppBGR, alpha::none}};
  // Every vector path this processor runs, not only the widest.
  std::vector<pi::detail::scale_path> paths;
  // Only paths this processor reports as available are tried. The ASSERT below needs at least one.
  for (auto p : {pi::detail::scale_path::baseline, pi::detail::scale_path::avx})
    if (pi::detail::scale_path_available(p)) paths.push_back(p);
  ASSERT_FALSE(paths.empty());
  for (const pi::detail::scale_path path : paths) {
    // The chosen path stays in force for the later scale calls, hence the reset to automatic at
    // the end. A failed ASSERT skips that reset.
    ASSERT_TRUE(pi::detail::select_scale_path(path));
    // The seed restarts for each path, so every path is checked on the same images.
    unsigned seed = 1;
    for (const shape& s : shapes) {
      for (const auto& f : formats) {
        SCOPED_TRACE(testing::Message() << "path " << int(path) << ", " << s.sw << "x" << s.sh << " -> " << s.w
                                        << "x" << s.h << " kind " << int(f.ak));
        const bytes src = noise(s.sw, s.sh, f.ak, seed++);
        const bytes want = reference(src, s.sw, s.sh, f.ak, s.w, s.h);
        EXPECT_TRUE(scaled(src, s.sw, s.sh, f.format, s.w, s.h) == want);
        on_one_core([&] { EXPECT_TRUE(scaled(src, s.sw, s.sh, f.format, s.w, s.h) == want); });
      }
    }
  }
  pi::detail::select_scale_path(pi::detail::scale_path::automatic);
}

TEST(ScaleExact, ManyTargetsInOneCallGetTheirOwnBytes) {
  // Shrunk targets share passes over the source (pushed rows, buffered rows
  // in groups, parts on threads); enlarged ones and the source's own size go
  // their own way. Each must come out as if scaled alone.
  const struct {
    std::uint32_t sw, sh;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
  } cases[] = {
      {2048, 1024, {{256, 128}, {128, 64}, {64, 32}, {48, 24}, {32, 16}, {24, 12}, {16, 8}}},
      {2048, 1024, {{2048, 1024}, {37, 15}, {2001, 1000}, {3, 1024}, {2048, 1025}, {1, 1}}},
      {600, 2000, {{3, 2000}, {300, 7}, {599, 1999}, {601, 2001}}},
      {13, 9, {{30, 20}, {5, 3}, {13, 9}, {1, 9}}},
  };
  std::vector<pi::detail::scale_path> paths;
  for (auto p : {pi::detail::scale_path::baseline, pi::detail::scale_path::avx})
    if (pi::detail::scale_path_available(p)) paths.push_back(p);
  // Unlike the test above, the seed keeps counting across paths, so each path sees different
  // images.
  unsigned seed = 50;
  for (const pi::detail::scale_path path : paths) {
    ASSERT_TRUE(pi::detail::select_scale_path(path));
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "path " << int(path) << ", source " << c.sw << "x" << c.sh);
      const bytes src = noise(c.sw, c.sh, alpha::straight, seed++);
      const pi::pixel_view v{c.sw, c.sh, GUID_WICPixelFormat32bppBGRA, std::size_t(c.sw) * 4, src.data(), nullptr, 0};
      std::vector<bytes> want;
      for (const auto& size : c.sizes)
        want.push_back(size.first == c.sw && size.second == c.sh
                           ? src
                           : reference(src, c.sw, c.sh, alpha::straight, size.first, size.second));
      const auto check = [&] {
        std::vector<bytes> got;
        std::vector<pi::scale_target> targets;
        // Each output is prefilled with 0xCD, so any byte the scaler leaves unwritten shows up as
        // a mismatch.
        for (const auto& size : c.sizes) got.emplace_back(std::size_t(size.first) * size.second * 4, 0xCD);
        for (std::size_t i = 0; i < c.sizes.size(); ++i)
          targets.push_back({c.sizes[i].first, c.sizes[i].second, got[i].data(), std::size_t(c.sizes[i].first) * 4});
        // A failed ASSERT here leaves only the lambda, so the one-core run still takes place.
        ASSERT_EQ(pi::scale_hq_cubic_many(v, targets.data(), targets.size()), S_OK);
        for (std::size_t i = 0; i < got.size(); ++i)
          EXPECT_TRUE(got[i] == want[i]) << c.sizes[i].first << "x" << c.sizes[i].second;
      };
      check();
      on_one_core(check);
    }
  }
  pi::detail::select_scale_path(pi::detail::scale_path::automatic);
}

// The first target is always valid and the second never is. Target a must stay 0xCD, so every
// target must be checked before any is written. Stride 7 is below two pixels of 4 bytes, which is
// 8.
TEST(ScaleExact, ManyTargetsRefuseBeforeWritingAny) {
  const bytes src = noise(8, 8, alpha::straight, 7);
  const pi::pixel_view v{8, 8, GUID_WICPixelFormat32bppBGRA, 32, src.data(), nullptr, 0};
  bytes a(4 * 4 * 4, 0xCD), b(2 * 2 * 4, 0xCD);
  const struct {
    pi::scale_target second;
    HRESULT want;
  } cases[] = {
      {{0, 2, b.data(), 8}, E_INVALIDARG},   // no width
      {{2, 2, nullptr, 8}, E_INVALIDARG},    // no memory
      {{2, 2, b.data(), 7}, E_INVALIDARG},   // stride below 2 pixels
  };
  for (const auto& c : cases) {
    const pi::scale_target targets[] = {{4, 4, a.data(), 16}, c.second};
    EXPECT_EQ(pi::scale_hq_cubic_many(v, targets, 2), c.want);
    EXPECT_TRUE(a == bytes(a.size(), 0xCD));
  }
  // An empty list with a null pointer succeeds. A count of 1 with a null pointer is rejected.
  EXPECT_EQ(pi::scale_hq_cubic_many(v, nullptr, 0), S_OK);
  EXPECT_EQ(pi::scale_hq_cubic_many(v, nullptr, 1), E_INVALIDARG);
  const pi::pixel_view rgb24{8, 8, GUID_WICPixelFormat24bppBGR, 24, src.data(), nullptr, 0};
  const pi::scale_target one[] = {{4, 4, a.data(), 16}};
  // A 24-bit source is rejected with the unsupported-format code rather than E_INVALIDARG.
  EXPECT_EQ(pi::scale_hq_cubic_many(rgb24, one, 1), WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT);
}

// Four threads scale the same source at once. got is sized before they start and never resized, so
// each thread's reference g stays valid.
TEST(ScaleExact, CallersAtOnceGetTheSameBytes) {
  // One caller gets the kept helper threads, the others work alone.
  const bytes src = noise(2048, 1024, alpha::straight, 99);
  const bytes want = reference(src, 2048, 1024, alpha::straight, 48, 24);
  std::vector<bytes> got(4);
  std::vector<std::thread> callers;
  for (bytes& g : got)
    callers.emplace_back([&] { g = scaled(src, 2048, 1024, GUID_WICPixelFormat32bppBGRA, 48, 24); });
  for (std::thread& t : callers) t.join();
  for (const bytes& g : got) EXPECT_TRUE(g == want);
}

}  // namespace
