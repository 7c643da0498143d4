// Separable Catmull-Rom resampling on premultiplied float pixels.
//
// Rows are filtered horizontally (one or two at a time); the vertical pass
// then works on those narrow rows, either pulling each output row from a
// ring of the filtered rows it needs (enlarging: few rows per output row) or
// pushing each filtered row into the few output rows it feeds (shrinking).
// Both keep only a handful of rows besides the source and the result.
// Several sizes of one source can share the passes over its rows.
#include "imaging/pixels/scale.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "imaging/pixels/pixel_formats.h"
#include "imaging/pixels/scale_kernel.h"
#include "imaging/pixels/worker_pool.h"

namespace platform::imaging {

namespace {

using detail::axis_weights;

// Floats per row rounded up so the vertical loops run in whole blocks.
constexpr std::size_t k_block = 16;
inline std::size_t padded(std::size_t n) { return (n + k_block - 1) / k_block * k_block; }

// One source row to premultiplied floats, 4 per pixel: colour * alpha / 255.
// The product is formed in integers first, so both paths give the same bits.
void load_row_tail(const std::uint8_t* src, std::uint32_t width, alpha_kind ak, float* out, std::uint32_t x);

#if defined(__x86_64__) && defined(__GNUC__)
#define PLATFORM_LOAD_AVX2 1
// The same integers and the same multiplications, eight pixels at a time.
__attribute__((target("avx2"))) void load_row_avx2(const std::uint8_t* src, std::uint32_t width, alpha_kind ak,
                                                   float* out) {
  const bool straight = ak == alpha_kind::straight;
  const __m256 scale = straight ? _mm256_setr_ps(1.0f / 255.0f, 1.0f / 255.0f, 1.0f / 255.0f, 1.0f, 1.0f / 255.0f,
                                                 1.0f / 255.0f, 1.0f / 255.0f, 1.0f)
                                : _mm256_set1_ps(1.0f);
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i one = _mm256_set1_epi16(1);
  const std::uint8_t* in = src;
  std::uint32_t x = 0;
  for (; x + 8 <= width; x += 8, in += 32, out += 32) {
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    if (ak == alpha_kind::none) b = _mm256_or_si256(b, opaque);
    __m256i lo = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(b));       // pixels 0-3
    __m256i hi = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(b, 1));  // pixels 4-7
    if (straight) {
      // Colour times its pixel's alpha, alpha times 1; at most 65025.
      const __m256i alo = _mm256_blend_epi16(_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(lo, 0xFF), 0xFF), one, 0x88);
      const __m256i ahi = _mm256_blend_epi16(_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(hi, 0xFF), 0xFF), one, 0x88);
      lo = _mm256_mullo_epi16(lo, alo);
      hi = _mm256_mullo_epi16(hi, ahi);
    }
    _mm256_storeu_ps(out, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm256_castsi256_si128(lo))), scale));
    _mm256_storeu_ps(out + 8,
                     _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm256_extracti128_si256(lo, 1))), scale));
    _mm256_storeu_ps(out + 16,
                     _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm256_castsi256_si128(hi))), scale));
    _mm256_storeu_ps(out + 24,
                     _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm256_extracti128_si256(hi, 1))), scale));
  }
  load_row_tail(in, width, ak, out, x);
}
#endif

void load_row_base(const std::uint8_t* src, std::uint32_t width, alpha_kind ak, float* out) {
  std::uint32_t x = 0;
#if defined(__SSE2__)
  // Baseline on x86-64; spelled out because byte-to-float widening is where
  // the auto-vectoriser gives up without SSE4.
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha_lanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const bool straight = ak == alpha_kind::straight;
  const __m128 scale = straight ? _mm_set_ps(1.0f, 1.0f / 255.0f, 1.0f / 255.0f, 1.0f / 255.0f) : _mm_set1_ps(1.0f);
  for (; x + 4 <= width; x += 4, src += 16, out += 16) {
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    if (ak == alpha_kind::none) b = _mm_or_si128(b, opaque);
    __m128i lo = _mm_unpacklo_epi8(b, zero);
    __m128i hi = _mm_unpackhi_epi8(b, zero);
    if (straight) {
      // Multiply colour lanes by their pixel's alpha, the alpha lane by 1.
      const __m128i one = _mm_srli_epi16(alpha_lanes, 15);
      __m128i alo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, 0xFF), 0xFF);
      __m128i ahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, 0xFF), 0xFF);
      alo = _mm_or_si128(_mm_andnot_si128(alpha_lanes, alo), _mm_and_si128(alpha_lanes, one));
      ahi = _mm_or_si128(_mm_andnot_si128(alpha_lanes, ahi), _mm_and_si128(alpha_lanes, one));
      lo = _mm_mullo_epi16(lo, alo);  // at most 65025: read back as unsigned
      hi = _mm_mullo_epi16(hi, ahi);
    }
    _mm_storeu_ps(out, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, zero)), scale));
    _mm_storeu_ps(out + 4, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, zero)), scale));
    _mm_storeu_ps(out + 8, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, zero)), scale));
    _mm_storeu_ps(out + 12, _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, zero)), scale));
  }
#endif
  load_row_tail(src, width, ak, out, x);
}

// Pixels x to width - 1, one at a time; src and out point at pixel x.
void load_row_tail(const std::uint8_t* src, std::uint32_t width, alpha_kind ak, float* out, std::uint32_t x) {
  for (; x < width; ++x, src += 4, out += 4) {
    const std::uint32_t a = ak == alpha_kind::none ? 255u : src[3];
    if (ak == alpha_kind::straight) {
      for (int c = 0; c < 3; ++c) out[c] = float(src[c] * a) * (1.0f / 255.0f);
    } else {
      for (int c = 0; c < 3; ++c) out[c] = float(src[c]);
    }
    out[3] = float(a);
  }
}

using load_fn = void (*)(const std::uint8_t*, std::uint32_t, alpha_kind, float*);

// Horizontal pass: `in` (4 floats per source pixel) to `out` (4 per output
// pixel). The weights come repeated 4 times, one per channel, so each tap is
// a plain vector multiply-add. Every output pixel sums its even taps in one
// accumulator and its odd taps in another, in tap order, and adds the two at
// the end: all versions below keep exactly that order, so they give the same
// bits. They differ in how many pixels are in flight: one pixel's chain of
// additions is bound by the adder's latency, so the fast ones work on four
// pixels at a time (their common taps first, then each one's rest).
#if !defined(__SSE2__)
void filter_row_plain(const float* __restrict in, const axis_weights& h, const float* __restrict w4,
                      std::uint32_t out_width, float* __restrict out) {
  for (std::uint32_t x = 0; x < out_width; ++x, out += 4) {
    const float* p = in + std::size_t(h.start[x]) * 4;
    const float* w = w4 + std::size_t(x) * h.taps * 4;
    const std::uint32_t n = h.count[x];
    float a0[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float a1[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::uint32_t k = 0;
    for (; k + 2 <= n; k += 2, p += 8, w += 8) {
      for (int c = 0; c < 4; ++c) {
        a0[c] += w[c] * p[c];
        a1[c] += w[4 + c] * p[4 + c];
      }
    }
    if (k < n) {
      for (int c = 0; c < 4; ++c) a0[c] += w[c] * p[c];
    }
    for (int c = 0; c < 4; ++c) out[c] = a0[c] + a1[c];
  }
}
#endif

constexpr std::uint32_t k_group = 4;

#if defined(__SSE2__)
void filter_row_sse(const float* __restrict in, const axis_weights& h, const float* __restrict w4,
                    std::uint32_t out_width, float* __restrict out) {
  const std::size_t wstride = std::size_t(h.taps) * 4;
  std::uint32_t x = 0;
  for (; x + k_group <= out_width; x += k_group) {
    const float* p[k_group];
    const float* w[k_group];
    __m128 a0[k_group], a1[k_group];
    std::uint32_t common = h.count[x];
    for (std::uint32_t i = 0; i < k_group; ++i) {
      p[i] = in + std::size_t(h.start[x + i]) * 4;
      w[i] = w4 + (x + i) * wstride;
      a0[i] = _mm_setzero_ps();
      a1[i] = _mm_setzero_ps();
      common = std::min(common, h.count[x + i]);
    }
    common &= ~1u;
    for (std::uint32_t k = 0; k < common; k += 2) {
      const std::size_t o = std::size_t(k) * 4;
      for (std::uint32_t i = 0; i < k_group; ++i) {
        a0[i] = _mm_add_ps(a0[i], _mm_mul_ps(_mm_loadu_ps(w[i] + o), _mm_loadu_ps(p[i] + o)));
        a1[i] = _mm_add_ps(a1[i], _mm_mul_ps(_mm_loadu_ps(w[i] + o + 4), _mm_loadu_ps(p[i] + o + 4)));
      }
    }
    for (std::uint32_t i = 0; i < k_group; ++i) {
      const std::uint32_t n = h.count[x + i];
      std::uint32_t k = common;
      for (; k + 2 <= n; k += 2) {
        const std::size_t o = std::size_t(k) * 4;
        a0[i] = _mm_add_ps(a0[i], _mm_mul_ps(_mm_loadu_ps(w[i] + o), _mm_loadu_ps(p[i] + o)));
        a1[i] = _mm_add_ps(a1[i], _mm_mul_ps(_mm_loadu_ps(w[i] + o + 4), _mm_loadu_ps(p[i] + o + 4)));
      }
      if (k < n) {
        const std::size_t o = std::size_t(k) * 4;
        a0[i] = _mm_add_ps(a0[i], _mm_mul_ps(_mm_loadu_ps(w[i] + o), _mm_loadu_ps(p[i] + o)));
      }
      _mm_storeu_ps(out + std::size_t(x + i) * 4, _mm_add_ps(a0[i], a1[i]));
    }
  }
  // The last few pixels one at a time.
  for (; x < out_width; ++x) {
    const float* p = in + std::size_t(h.start[x]) * 4;
    const float* w = w4 + x * wstride;
    const std::uint32_t n = h.count[x];
    __m128 a0 = _mm_setzero_ps(), a1 = _mm_setzero_ps();
    std::uint32_t k = 0;
    for (; k + 2 <= n; k += 2, p += 8, w += 8) {
      a0 = _mm_add_ps(a0, _mm_mul_ps(_mm_loadu_ps(w), _mm_loadu_ps(p)));
      a1 = _mm_add_ps(a1, _mm_mul_ps(_mm_loadu_ps(w + 4), _mm_loadu_ps(p + 4)));
    }
    if (k < n) a0 = _mm_add_ps(a0, _mm_mul_ps(_mm_loadu_ps(w), _mm_loadu_ps(p)));
    _mm_storeu_ps(out + std::size_t(x) * 4, _mm_add_ps(a0, a1));
  }
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define PLATFORM_SCALE_AVX 1
// AVX holds a pixel's two accumulators in one register: even taps in the low
// half, odd taps in the high half. No FMA: a fused multiply-add rounds once
// instead of twice and would change the bits.

// Adds a pixel's taps [k, n) (w and p at its first tap) to `a` and stores
// the pixel: its two halves summed.
__attribute__((target("avx"), always_inline)) inline void finish_pixel_avx(__m256 a, const float* w, const float* p,
                                                                            std::uint32_t k, std::uint32_t n,
                                                                            float* out) {
  for (; k + 2 <= n; k += 2) {
    const std::size_t o = std::size_t(k) * 4;
    a = _mm256_add_ps(a, _mm256_mul_ps(_mm256_loadu_ps(w + o), _mm256_loadu_ps(p + o)));
  }
  __m128 lo = _mm256_castps256_ps128(a);
  const __m128 hi = _mm256_extractf128_ps(a, 1);
  if (k < n) {
    const std::size_t o = std::size_t(k) * 4;
    lo = _mm_add_ps(lo, _mm_mul_ps(_mm_loadu_ps(w + o), _mm_loadu_ps(p + o)));
  }
  _mm_storeu_ps(out, _mm_add_ps(lo, hi));
}

// Four pixels in named registers (an array of them ends up in memory).
__attribute__((target("avx"))) void filter_row_avx(const float* __restrict in, const axis_weights& h,
                                                   const float* __restrict w4, std::uint32_t out_width,
                                                   float* __restrict out) {
  static_assert(k_group == 4, "four named accumulators");
  const std::size_t wstride = std::size_t(h.taps) * 4;
  const std::uint32_t* const start = h.start.data();
  const std::uint32_t* const count = h.count.data();
  std::uint32_t x = 0;
  for (; x + k_group <= out_width; x += k_group) {
    const float* const p0 = in + std::size_t(start[x]) * 4;
    const float* const p1 = in + std::size_t(start[x + 1]) * 4;
    const float* const p2 = in + std::size_t(start[x + 2]) * 4;
    const float* const p3 = in + std::size_t(start[x + 3]) * 4;
    const float* const w0 = w4 + x * wstride;
    const float* const w1 = w0 + wstride;
    const float* const w2 = w1 + wstride;
    const float* const w3 = w2 + wstride;
    const std::uint32_t common = std::min(std::min(count[x], count[x + 1]), std::min(count[x + 2], count[x + 3])) & ~1u;
    __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), a2 = _mm256_setzero_ps(), a3 = _mm256_setzero_ps();
    // Two pairs of taps a round: fewer loop steps among the arithmetic.
    const std::size_t end = std::size_t(common) * 4;
    std::size_t o = 0;
    for (; o + 16 <= end; o += 16) {
      a0 = _mm256_add_ps(a0, _mm256_mul_ps(_mm256_loadu_ps(w0 + o), _mm256_loadu_ps(p0 + o)));
      a1 = _mm256_add_ps(a1, _mm256_mul_ps(_mm256_loadu_ps(w1 + o), _mm256_loadu_ps(p1 + o)));
      a2 = _mm256_add_ps(a2, _mm256_mul_ps(_mm256_loadu_ps(w2 + o), _mm256_loadu_ps(p2 + o)));
      a3 = _mm256_add_ps(a3, _mm256_mul_ps(_mm256_loadu_ps(w3 + o), _mm256_loadu_ps(p3 + o)));
      a0 = _mm256_add_ps(a0, _mm256_mul_ps(_mm256_loadu_ps(w0 + o + 8), _mm256_loadu_ps(p0 + o + 8)));
      a1 = _mm256_add_ps(a1, _mm256_mul_ps(_mm256_loadu_ps(w1 + o + 8), _mm256_loadu_ps(p1 + o + 8)));
      a2 = _mm256_add_ps(a2, _mm256_mul_ps(_mm256_loadu_ps(w2 + o + 8), _mm256_loadu_ps(p2 + o + 8)));
      a3 = _mm256_add_ps(a3, _mm256_mul_ps(_mm256_loadu_ps(w3 + o + 8), _mm256_loadu_ps(p3 + o + 8)));
    }
    if (o < end) {
      a0 = _mm256_add_ps(a0, _mm256_mul_ps(_mm256_loadu_ps(w0 + o), _mm256_loadu_ps(p0 + o)));
      a1 = _mm256_add_ps(a1, _mm256_mul_ps(_mm256_loadu_ps(w1 + o), _mm256_loadu_ps(p1 + o)));
      a2 = _mm256_add_ps(a2, _mm256_mul_ps(_mm256_loadu_ps(w2 + o), _mm256_loadu_ps(p2 + o)));
      a3 = _mm256_add_ps(a3, _mm256_mul_ps(_mm256_loadu_ps(w3 + o), _mm256_loadu_ps(p3 + o)));
    }
    float* const o0 = out + std::size_t(x) * 4;
    finish_pixel_avx(a0, w0, p0, common, count[x], o0);
    finish_pixel_avx(a1, w1, p1, common, count[x + 1], o0 + 4);
    finish_pixel_avx(a2, w2, p2, common, count[x + 2], o0 + 8);
    finish_pixel_avx(a3, w3, p3, common, count[x + 3], o0 + 12);
  }
  for (; x < out_width; ++x)
    finish_pixel_avx(_mm256_setzero_ps(), w4 + x * wstride, in + std::size_t(start[x]) * 4, 0, count[x],
                     out + std::size_t(x) * 4);
}

// Two source rows at once, each exactly as filter_row_avx: every weight is
// read once for both, which halves the weight traffic (the weight table of
// a big shrink does not fit the first-level cache), and eight chains of
// additions are in flight.
__attribute__((target("avx"))) void filter_rows2_avx(const float* __restrict in_a, const float* __restrict in_b,
                                                     const axis_weights& h, const float* __restrict w4,
                                                     std::uint32_t out_width, float* __restrict out_a,
                                                     float* __restrict out_b) {
  const std::size_t wstride = std::size_t(h.taps) * 4;
  const std::uint32_t* const start = h.start.data();
  const std::uint32_t* const count = h.count.data();
  std::uint32_t x = 0;
  for (; x + k_group <= out_width; x += k_group) {
    const std::size_t s0 = std::size_t(start[x]) * 4, s1 = std::size_t(start[x + 1]) * 4;
    const std::size_t s2 = std::size_t(start[x + 2]) * 4, s3 = std::size_t(start[x + 3]) * 4;
    const float* const w0 = w4 + x * wstride;
    const float* const w1 = w0 + wstride;
    const float* const w2 = w1 + wstride;
    const float* const w3 = w2 + wstride;
    const std::uint32_t common = std::min(std::min(count[x], count[x + 1]), std::min(count[x + 2], count[x + 3])) & ~1u;
    __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), a2 = _mm256_setzero_ps(), a3 = _mm256_setzero_ps();
    __m256 b0 = _mm256_setzero_ps(), b1 = _mm256_setzero_ps(), b2 = _mm256_setzero_ps(), b3 = _mm256_setzero_ps();
    const std::size_t end = std::size_t(common) * 4;
    for (std::size_t o = 0; o < end; o += 8) {
      __m256 w = _mm256_loadu_ps(w0 + o);
      a0 = _mm256_add_ps(a0, _mm256_mul_ps(w, _mm256_loadu_ps(in_a + s0 + o)));
      b0 = _mm256_add_ps(b0, _mm256_mul_ps(w, _mm256_loadu_ps(in_b + s0 + o)));
      w = _mm256_loadu_ps(w1 + o);
      a1 = _mm256_add_ps(a1, _mm256_mul_ps(w, _mm256_loadu_ps(in_a + s1 + o)));
      b1 = _mm256_add_ps(b1, _mm256_mul_ps(w, _mm256_loadu_ps(in_b + s1 + o)));
      w = _mm256_loadu_ps(w2 + o);
      a2 = _mm256_add_ps(a2, _mm256_mul_ps(w, _mm256_loadu_ps(in_a + s2 + o)));
      b2 = _mm256_add_ps(b2, _mm256_mul_ps(w, _mm256_loadu_ps(in_b + s2 + o)));
      w = _mm256_loadu_ps(w3 + o);
      a3 = _mm256_add_ps(a3, _mm256_mul_ps(w, _mm256_loadu_ps(in_a + s3 + o)));
      b3 = _mm256_add_ps(b3, _mm256_mul_ps(w, _mm256_loadu_ps(in_b + s3 + o)));
    }
    float* const oa = out_a + std::size_t(x) * 4;
    float* const ob = out_b + std::size_t(x) * 4;
    finish_pixel_avx(a0, w0, in_a + s0, common, count[x], oa);
    finish_pixel_avx(b0, w0, in_b + s0, common, count[x], ob);
    finish_pixel_avx(a1, w1, in_a + s1, common, count[x + 1], oa + 4);
    finish_pixel_avx(b1, w1, in_b + s1, common, count[x + 1], ob + 4);
    finish_pixel_avx(a2, w2, in_a + s2, common, count[x + 2], oa + 8);
    finish_pixel_avx(b2, w2, in_b + s2, common, count[x + 2], ob + 8);
    finish_pixel_avx(a3, w3, in_a + s3, common, count[x + 3], oa + 12);
    finish_pixel_avx(b3, w3, in_b + s3, common, count[x + 3], ob + 12);
  }
  for (; x < out_width; ++x) {
    const std::size_t s = std::size_t(start[x]) * 4;
    finish_pixel_avx(_mm256_setzero_ps(), w4 + x * wstride, in_a + s, 0, count[x], out_a + std::size_t(x) * 4);
    finish_pixel_avx(_mm256_setzero_ps(), w4 + x * wstride, in_b + s, 0, count[x], out_b + std::size_t(x) * 4);
  }
}
#endif

using filter_fn = void (*)(const float*, const axis_weights&, const float*, std::uint32_t, float*);
using filter2_fn = void (*)(const float*, const float*, const axis_weights&, const float*, std::uint32_t, float*,
                            float*);

// Two rows with the baseline kernel, one after the other.
void filter_rows2_base(const float* in_a, const float* in_b, const axis_weights& h, const float* w4,
                       std::uint32_t out_width, float* out_a, float* out_b) {
#if defined(__SSE2__)
  filter_row_sse(in_a, h, w4, out_width, out_a);
  filter_row_sse(in_b, h, w4, out_width, out_b);
#else
  filter_row_plain(in_a, h, w4, out_width, out_a);
  filter_row_plain(in_b, h, w4, out_width, out_b);
#endif
}

// Vertical step: acc = w * row, or acc += w * row; n is a multiple of
// k_block. Each float on its own, so any vector width gives the same bits
// (and no FMA is enabled where it is built wider).
__attribute__((always_inline)) inline void axpy_body(float* __restrict acc, const float* __restrict row, float w,
                                                      std::size_t n, bool first) {
  if (first) {
    for (std::size_t i = 0; i < n; i += k_block) {
      for (std::size_t j = 0; j < k_block; ++j) acc[i + j] = w * row[i + j];
    }
  } else {
    for (std::size_t i = 0; i < n; i += k_block) {
      for (std::size_t j = 0; j < k_block; ++j) acc[i + j] += w * row[i + j];
    }
  }
}

void axpy_base(float* __restrict acc, const float* __restrict row, float w, std::size_t n, bool first) {
  axpy_body(acc, row, w, n, first);
}

#if defined(PLATFORM_SCALE_AVX)
__attribute__((target("avx"))) void axpy_avx(float* __restrict acc, const float* __restrict row, float w,
                                             std::size_t n, bool first) {
  axpy_body(acc, row, w, n, first);
}
#endif

using axpy_fn = void (*)(float*, const float*, float, std::size_t, bool);

// The row kernels of one code path.
struct kernels {
  load_fn load;
  filter_fn filter;
  filter2_fn filter2;
  axpy_fn axpy;
};

#if defined(__SSE2__)
constexpr kernels k_baseline{load_row_base, filter_row_sse, filter_rows2_base, axpy_base};
#else
constexpr kernels k_baseline{load_row_base, filter_row_plain, filter_rows2_base, axpy_base};
#endif

bool cpu_runs_avx() {
#if defined(PLATFORM_SCALE_AVX) && defined(PLATFORM_LOAD_AVX2)
  return __builtin_cpu_supports("avx") && __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

// The widest kernels the processor runs, each chosen on its own.
kernels best_kernels() {
  kernels k = k_baseline;
#if defined(PLATFORM_LOAD_AVX2)
  if (__builtin_cpu_supports("avx2")) k.load = load_row_avx2;
#endif
#if defined(PLATFORM_SCALE_AVX)
  if (__builtin_cpu_supports("avx")) {
    k.filter = filter_row_avx;
    k.filter2 = filter_rows2_avx;
    k.axpy = axpy_avx;
  }
#endif
  return k;
}

std::atomic<detail::scale_path> g_selected_path{detail::scale_path::automatic};

kernels kernels_for(detail::scale_path path) {
  switch (path) {
    case detail::scale_path::baseline:
      return k_baseline;
#if defined(PLATFORM_SCALE_AVX) && defined(PLATFORM_LOAD_AVX2)
    case detail::scale_path::avx:
      return kernels{load_row_avx2, filter_row_avx, filter_rows2_avx, axpy_avx};
#endif
    default:
      break;
  }
  static const kernels best = best_kernels();
  return best;
}

inline std::uint8_t to_byte(float v) {
  v = std::min(std::max(v, 0.0f), 255.0f);
  return static_cast<std::uint8_t>(v + 0.5f);
}

// Premultiplied float row to output bytes in the source's own layout.
void store_row(const float* acc, std::uint32_t width, alpha_kind ak, std::uint8_t* dst) {
  for (std::uint32_t x = 0; x < width; ++x, acc += 4, dst += 4) {
    const float a = std::min(std::max(acc[3], 0.0f), 255.0f);
    switch (ak) {
      case alpha_kind::straight: {
        const std::uint8_t a8 = to_byte(a);
        const float f = a8 ? 255.0f / a : 0.0f;  // fully transparent keeps no colour
        dst[0] = to_byte(acc[0] * f);
        dst[1] = to_byte(acc[1] * f);
        dst[2] = to_byte(acc[2] * f);
        dst[3] = a8;
        break;
      }
      case alpha_kind::premultiplied:
        // Cubic overshoot must not leave colour above its alpha.
        dst[0] = to_byte(std::min(acc[0], a));
        dst[1] = to_byte(std::min(acc[1], a));
        dst[2] = to_byte(std::min(acc[2], a));
        dst[3] = to_byte(a);
        break;
      case alpha_kind::none:
        dst[0] = to_byte(acc[0]);
        dst[1] = to_byte(acc[1]);
        dst[2] = to_byte(acc[2]);
        dst[3] = 0xFF;
        break;
    }
  }
}

alpha_kind alpha_of(const GUID& f) {
  const pixel_format_info* info = find_pixel_format(f);
  return info ? info->alpha : alpha_kind::none;
}

bool is_scalable(const GUID& f) {
  const pixel_format_info* info = find_pixel_format(f);
  return info && info->scalable;
}

// Threads worth using on a source: one per core this process may run on,
// none for small images.
std::uint32_t thread_count(const pixel_view& src) {
  constexpr std::uint64_t min_work = 1u << 19;  // source pixels per thread
  const std::uint64_t work = std::uint64_t(src.width) * src.height;
  const std::uint64_t n = std::min<std::uint64_t>(detail::usable_cores(), work / min_work);
  return n < 1 ? 1 : std::uint32_t(n);
}

// Splits [0, count) into `parts` ranges and runs them on `threads` threads,
// this one included; each thread takes the next range when it is done with
// one, so a thread the system holds back delays little. Exceptions come back
// to the caller. Any split gives the same bits: the ranges never share an
// output value.
template <class F>
void run_parallel(std::uint32_t threads, std::uint32_t parts, std::uint32_t count, const F& work) {
  parts = std::max(1u, std::min(parts, count));
  threads = std::max(1u, std::min(threads, parts));
  std::atomic<std::uint32_t> next{0};
  std::mutex failure_mutex;
  std::exception_ptr failure;
  detail::run_on_helpers(threads - 1, [&] {
    try {
      for (std::uint32_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < parts;)
        work(std::uint32_t(std::uint64_t(count) * i / parts), std::uint32_t(std::uint64_t(count) * (i + 1) / parts));
    } catch (...) {
      next.store(parts, std::memory_order_relaxed);  // the others stop after their range
      std::lock_guard<std::mutex> hold(failure_mutex);
      if (!failure) failure = std::current_exception();
    }
  });
  if (failure) std::rethrow_exception(failure);
}

// Floats for filtered rows, kept by the calling thread from one image to the
// next and never cleared: fresh memory costs a page fault per 4 KiB, and
// these are taken by the threads that fill the rows, side by side.
float* kept_scratch(std::size_t floats) {
  thread_local std::unique_ptr<float[]> scratch;
  thread_local std::size_t scratch_size = 0;
  if (scratch_size < floats) {
    scratch.reset();
    scratch_size = 0;
    scratch.reset(new float[floats]);
    scratch_size = floats;
  }
  return scratch.get();
}

// Takes the loaded source rows [first_row(), end_row()), in order: one at
// a time, or rows y and y + 1 together.
class row_taker {
 public:
  virtual ~row_taker() = default;
  virtual std::uint32_t first_row() const = 0;
  virtual std::uint32_t end_row() const = 0;
  virtual void take(std::uint32_t y, const float* source_row) = 0;
  virtual void take2(std::uint32_t y, const float* row_y, const float* row_next) = 0;
};

class scaler;
void feed(const scaler& load, std::uint32_t source_width, const std::vector<std::unique_ptr<row_taker>>& takers,
          std::size_t block_bytes);

// The three ways one scale runs, chosen by the work and the cores: one
// thread for small images; two passes through one buffer of filtered rows
// for narrow results; bands of output rows for wide ones.
enum class way { one_thread, two_pass, bands };

class scaler {
 public:
  scaler(const pixel_view& src, std::uint32_t width, std::uint32_t height, std::uint8_t* dst,
         std::size_t dst_stride)
      : src_(src),
        width_(width),
        height_(height),
        dst_(dst),
        dst_stride_(dst_stride),
        ak_(alpha_of(src.format)),
        h_(detail::make_axis_weights(src.width, width)),
        v_(detail::make_axis_weights(src.height, height)),
        row_len_(padded(std::size_t(width) * 4)),
        kernels_(kernels_for(g_selected_path.load(std::memory_order_relaxed))) {
    h_weights4_.resize(h_.weights.size() * 4);
    for (std::size_t i = 0; i < h_.weights.size(); ++i) {
      for (int c = 0; c < 4; ++c) h_weights4_[i * 4 + c] = h_.weights[i];
    }
    // Output rows open at once when pushing each filtered row into them.
    for (std::uint32_t o = 0, first = 0; o < height_; ++o) {
      while (v_.start[first] + v_.count[first] <= v_.start[o]) ++first;
      open_rows_ = std::max(open_rows_, o - first + 1);
    }
    // The source rows any output row reads.
    y0_ = v_.start[0];
    for (std::uint32_t o = 0; o < height_; ++o) {
      y0_ = std::min(y0_, v_.start[o]);
      y1_ = std::max(y1_, v_.start[o] + v_.count[o]);
    }
  }

  void run() {
    const std::uint32_t threads = thread_count(src_);
    switch (way_on(threads)) {
      case way::one_thread:
        band(0, height_);
        break;
      case way::two_pass:
        run_two_pass(threads);
        break;
      case way::bands:
        run_bands(threads, band_count(threads));
        break;
    }
  }

  way way_on(std::uint32_t threads) const {
    if (threads <= 1) return way::one_thread;
    // Few bands leave cores idle (a big source shrunk a lot has long windows):
    // the buffer may then grow with the cores.
    const std::uint64_t limit = band_count(threads) < threads ? k_two_pass_bytes * threads : k_two_pass_bytes;
    return filtered_floats() * sizeof(float) <= limit ? way::two_pass : way::bands;
  }

  // Whether the output rows take filtered rows pushed into them, in a pass
  // over the source that may serve other scales too.
  bool pushes() const { return open_rows_ <= v_.taps; }

  // Neighbouring bands share a window's worth of rows, so only as many bands
  // as keep that extra work small.
  std::uint32_t band_count(std::uint32_t threads) const {
    const std::uint64_t fair = std::max<std::uint64_t>(1, (y1_ - y0_) / (4 * std::uint64_t(v_.taps)));
    return std::uint32_t(std::min<std::uint64_t>(threads * 2, fair));
  }

  // Floats of the two-pass buffer: every source row read, filtered.
  std::size_t filtered_floats() const { return std::size_t(y1_ - y0_) * row_len_; }

  std::uint32_t height() const { return height_; }
  std::uint32_t first_source_row() const { return y0_; }
  std::uint32_t end_source_row() const { return y1_; }

  void load_source_row(std::uint32_t y, float* source_row) const {
    kernels_.load(src_.pixels + std::size_t(y) * src_.stride, src_.width, ak_, source_row);
  }

  void filter_row(const float* source_row, float* out) const {
    kernels_.filter(source_row, h_, h_weights4_.data(), width_, out);
  }

  void filter_rows2(const float* a, const float* b, float* out_a, float* out_b) const {
    kernels_.filter2(a, b, h_, h_weights4_.data(), width_, out_a, out_b);
  }

  // Output rows [begin, end) built from source rows pushed in one after
  // another, from the first row they read.
  class pusher final : public row_taker {
   public:
    pusher(const scaler& s, std::uint32_t begin, std::uint32_t end)
        : s_(s),
          first_(begin),
          end_(end),
          first_source_(begin < end ? s.v_.start[begin] : 0),
          end_source_(begin < end ? s.v_.start[end - 1] + s.v_.count[end - 1] : 0),
          accs_(std::size_t(s.open_rows_) * s.row_len_, 0.0f),
          filtered_(2 * s.row_len_, 0.0f) {}

    // Windows end in order, so the last output row is emitted with the row
    // that ends its window.
    std::uint32_t first_row() const override { return first_source_; }
    std::uint32_t end_row() const override { return end_source_; }

    // Filters row y and adds it into every open output row that reads it.
    void take(std::uint32_t y, const float* source_row) override {
      s_.filter_row(source_row, filtered_.data());
      push(y, filtered_.data());
    }
    void take2(std::uint32_t y, const float* row_y, const float* row_next) override {
      float* const second = filtered_.data() + s_.row_len_;
      s_.filter_rows2(row_y, row_next, filtered_.data(), second);
      push(y, filtered_.data());
      push(y + 1, second);
    }

   private:
    void push(std::uint32_t y, const float* filtered) {
      const axis_weights& v = s_.v_;
      const std::uint32_t open = s_.open_rows_;
      const std::size_t len = s_.row_len_;
      for (std::uint32_t o = first_; o < end_ && v.start[o] <= y; ++o) {
        const std::uint32_t start = v.start[o];
        if (y >= start + v.count[o]) continue;
        s_.kernels_.axpy(&accs_[(o % open) * len], filtered, v.weights[std::size_t(o) * v.taps + (y - start)], len,
                         y == start);
      }
      while (first_ < end_ && v.start[first_] + v.count[first_] == y + 1) {
        s_.emit(first_, &accs_[(first_ % open) * len]);
        ++first_;
      }
    }

    const scaler& s_;
    std::uint32_t first_, end_;  // output rows not yet emitted
    std::uint32_t first_source_, end_source_;
    std::vector<float> accs_;
    std::vector<float> filtered_;  // room for two rows
  };

  // Source rows [begin, end) filtered into the two-pass buffer.
  class filler final : public row_taker {
   public:
    filler(const scaler& s, float* filtered, std::uint32_t begin, std::uint32_t end)
        : s_(s), filtered_(filtered), begin_(begin), end_(end) {}

    std::uint32_t first_row() const override { return begin_; }
    std::uint32_t end_row() const override { return end_; }
    void take(std::uint32_t y, const float* source_row) override { s_.filter_row(source_row, row(y)); }
    void take2(std::uint32_t y, const float* row_y, const float* row_next) override {
      s_.filter_rows2(row_y, row_next, row(y), row(y + 1));
    }

   private:
    float* row(std::uint32_t y) const { return &filtered_[std::size_t(y - s_.y0_) * s_.row_len_]; }

    const scaler& s_;
    float* filtered_;
    std::uint32_t begin_, end_;
  };

  // The second of two passes: each output row sums its window from the
  // buffer of filtered rows.
  void sum_windows(const float* filtered, std::uint32_t threads) const {
    run_parallel(threads, threads * 4, height_, [&](std::uint32_t begin, std::uint32_t end) {
      std::vector<float> acc(row_len_, 0.0f);
      for (std::uint32_t o = begin; o < end; ++o) {
        const std::uint32_t start = v_.start[o], stop = start + v_.count[o];
        const float* w = &v_.weights[std::size_t(o) * v_.taps];
        for (std::uint32_t y = start; y < stop; ++y)
          kernels_.axpy(acc.data(), &filtered[std::size_t(y - y0_) * row_len_], w[y - start], row_len_, y == start);
        emit(o, acc.data());
      }
    });
  }

 private:
  // Narrow results: the source rows are filtered in parallel, each once,
  // into one buffer; then each output row sums its window from it.
  void run_two_pass(std::uint32_t threads) const {
    float* const filtered = kept_scratch(filtered_floats());
    run_parallel(threads, threads * 4, y1_ - y0_, [&](std::uint32_t begin, std::uint32_t end) {
      std::vector<std::unique_ptr<row_taker>> fill;
      fill.push_back(std::make_unique<filler>(*this, filtered, y0_ + begin, y0_ + end));
      feed(*this, src_.width, fill, 0);
    });
    sum_windows(filtered, threads);
  }

  // Wide results: bands of output rows, each filtering the source rows its
  // rows read.
  void run_bands(std::uint32_t threads, std::uint32_t bands) const {
    run_parallel(std::min(threads, bands), bands, height_,
                 [&](std::uint32_t begin, std::uint32_t end) { band(begin, end); });
  }

  // Output rows [begin, end) on this thread, pushing when few output rows
  // are open at once (shrinking), else pulling.
  void band(std::uint32_t begin, std::uint32_t end) const {
    if (pushes()) {
      std::vector<std::unique_ptr<row_taker>> push;
      push.push_back(std::make_unique<pusher>(*this, begin, end));
      feed(*this, src_.width, push, 0);
    } else {
      pull(begin, end);
    }
  }

  // Wide results are filtered in bands; narrow ones through a buffer of all
  // filtered rows no larger than this (per core when bands would be few).
  static constexpr std::uint64_t k_two_pass_bytes = 2u << 20;

  void emit(std::uint32_t o, const float* acc) const {
    store_row(acc, width_, ak_, dst_ + std::size_t(o) * dst_stride_);
  }

  // Each output row gathers its window from a ring of filtered rows.
  void pull(std::uint32_t begin, std::uint32_t end_row) const {
    const std::uint32_t ring_rows = v_.taps;
    std::vector<float> source_row(std::size_t(src_.width) * 4);
    std::vector<float> ring(ring_rows * row_len_, 0.0f);
    std::vector<float> acc(row_len_, 0.0f);
    std::uint32_t next = 0;  // first source row not yet filtered
    for (std::uint32_t o = begin; o < end_row; ++o) {
      const std::uint32_t start = v_.start[o], end = start + v_.count[o];
      for (next = std::max(next, start); next < end; ++next) {
        load_source_row(next, source_row.data());
        filter_row(source_row.data(), &ring[(next % ring_rows) * row_len_]);
      }
      const float* w = &v_.weights[std::size_t(o) * v_.taps];
      for (std::uint32_t y = start; y < end; ++y) {
        kernels_.axpy(acc.data(), &ring[(y % ring_rows) * row_len_], w[y - start], row_len_, y == start);
      }
      emit(o, acc.data());
    }
  }

  const pixel_view& src_;
  std::uint32_t width_, height_;
  std::uint8_t* dst_;
  std::size_t dst_stride_;
  alpha_kind ak_;
  axis_weights h_, v_;
  std::size_t row_len_;
  kernels kernels_;
  std::vector<float> h_weights4_;
  std::uint32_t open_rows_ = 0;
  std::uint32_t y0_ = 0, y1_ = 0;
};

// Loads each source row once and hands it to every taker that reads it;
// `load` is any of the scales (they read one source). Rows go in blocks of
// up to block_bytes but at least two rows (filtered two at a time), each
// taker taking the whole block before the next: a taker's weights then stay
// in the cache over the block, instead of all the scales' weights pushing
// each other out for every row.
void feed(const scaler& load, std::uint32_t source_width, const std::vector<std::unique_ptr<row_taker>>& takers,
          std::size_t block_bytes) {
  const std::size_t row_floats = std::size_t(source_width) * 4;
  const std::uint32_t rows = std::uint32_t(std::max<std::size_t>(2, block_bytes / (row_floats * sizeof(float))));
  std::uint32_t y0 = ~0u, y1 = 0;
  for (const auto& t : takers) {
    if (t->first_row() >= t->end_row()) continue;
    y0 = std::min(y0, t->first_row());
    y1 = std::max(y1, t->end_row());
  }
  if (y0 >= y1) return;
  std::vector<float> block(std::size_t(std::min(rows, y1 - y0)) * row_floats);
  for (std::uint32_t y = y0; y < y1; y += rows) {
    const std::uint32_t end = std::min(y1 - y, rows) + y;
    for (std::uint32_t r = y; r < end; ++r) {
      const bool read = std::any_of(takers.begin(), takers.end(), [&](const std::unique_ptr<row_taker>& t) {
        return t->first_row() <= r && r < t->end_row();
      });
      if (read) load.load_source_row(r, &block[std::size_t(r - y) * row_floats]);
    }
    for (const auto& t : takers) {
      const std::uint32_t last = std::min(end, t->end_row());
      std::uint32_t r = std::max(y, t->first_row());
      for (; r + 2 <= last; r += 2)
        t->take2(r, &block[std::size_t(r - y) * row_floats], &block[std::size_t(r + 1 - y) * row_floats]);
      if (r < last) t->take(r, &block[std::size_t(r - y) * row_floats]);
    }
  }
}

// Several scales of one source. Those that push (shrinking) or go through a
// buffer of filtered rows share passes over the source: one on a single
// thread; on several, parts of the source rows, each part loading its rows
// once for all the scales, the buffered scales summing their windows after.
// The others run alone. Every scale gets the bytes it gets alone: each output
// row sees the same filtered rows in the same order.
void run_shared(const pixel_view& src, const std::vector<std::unique_ptr<scaler>>& all) {
  const std::uint32_t threads = thread_count(src);
  std::vector<const scaler*> pushed, buffered;
  for (const auto& s : all) {
    const way w = s->way_on(threads);
    if (w == way::two_pass)
      buffered.push_back(s.get());
    else if (s->pushes())
      pushed.push_back(s.get());
    else
      s->run();
  }
  if (pushed.empty() && buffered.empty()) return;
  const scaler& load = pushed.empty() ? *buffered.front() : *pushed.front();
  if (threads <= 1) {
    std::vector<std::unique_ptr<row_taker>> takers;
    for (const scaler* s : pushed) takers.push_back(std::make_unique<scaler::pusher>(*s, 0, s->height()));
    // All seven icon sizes of an 8192² source have 3.7 MiB of weights.
    feed(load, src.width, takers, 512u << 10);
    return;
  }

  // Buffered scales in groups whose buffers together are no larger than the
  // largest one alone: no more fresh memory (a page fault per 4 KiB) than
  // scaling them one by one. The pushed ones join the first group's pass.
  std::size_t group_limit = 0;
  for (const scaler* s : buffered) group_limit = std::max(group_limit, s->filtered_floats());
  std::size_t next = 0;
  do {
    std::vector<const scaler*> group;
    std::size_t floats = 0;
    for (; next < buffered.size(); ++next) {
      const std::size_t more = buffered[next]->filtered_floats();
      if (!group.empty() && floats + more > group_limit) break;
      group.push_back(buffered[next]);
      floats += more;
    }
    float* const scratch = floats ? kept_scratch(floats) : nullptr;
    std::vector<float*> filtered;
    for (std::size_t i = 0, at = 0; i < group.size(); at += group[i]->filtered_floats(), ++i)
      filtered.push_back(scratch + at);

    std::uint32_t y0 = ~0u, y1 = 0, parts = threads * 4;
    for (const scaler* s : group) {
      y0 = std::min(y0, s->first_source_row());
      y1 = std::max(y1, s->end_source_row());
    }
    for (const scaler* s : pushed) {
      y0 = std::min(y0, s->first_source_row());
      y1 = std::max(y1, s->end_source_row());
      // Each part also reads a window's worth of rows beyond its share for
      // these: no more parts than their bands.
      parts = std::min(parts, std::max(s->band_count(threads), threads));
    }
    // Part i takes the source rows [y0 + begin, y0 + end) of the buffered
    // scales and the output rows of the pushed ones in the same share.
    const std::uint32_t rows = y1 - y0;
    run_parallel(threads, parts, rows, [&](std::uint32_t begin, std::uint32_t end) {
      std::vector<std::unique_ptr<row_taker>> takers;
      for (std::size_t i = 0; i < group.size(); ++i) {
        const std::uint32_t from = std::max(y0 + begin, group[i]->first_source_row());
        const std::uint32_t to = std::min(y0 + end, group[i]->end_source_row());
        if (from < to) takers.push_back(std::make_unique<scaler::filler>(*group[i], filtered[i], from, to));
      }
      for (const scaler* s : pushed) {
        const std::uint32_t h = s->height();
        const std::uint32_t ob = std::uint32_t(std::uint64_t(h) * begin / rows);
        const std::uint32_t oe = std::uint32_t(std::uint64_t(h) * end / rows);
        if (ob < oe) takers.push_back(std::make_unique<scaler::pusher>(*s, ob, oe));
      }
      // Two rows at a time: a part serves fewer scales, and a bigger block
      // per thread would be that many more fresh pages.
      feed(load, src.width, takers, 0);
    });
    for (std::size_t i = 0; i < group.size(); ++i) group[i]->sum_windows(filtered[i], threads);
    pushed.clear();
  } while (next < buffered.size());
}

}  // namespace

namespace detail {

bool scale_path_available(scale_path path) {
  switch (path) {
    case scale_path::automatic:
    case scale_path::baseline:
      return true;
    case scale_path::avx:
      return cpu_runs_avx();
  }
  return false;
}

bool select_scale_path(scale_path path) {
  if (!scale_path_available(path)) return false;
  g_selected_path.store(path, std::memory_order_relaxed);
  return true;
}

}  // namespace detail

GUID scaled_format(const GUID& source_format) {
  return is_scalable(source_format) ? source_format : GUID_WICPixelFormat32bppBGRA;
}

namespace {

HRESULT check_source(const pixel_view& src) {
  if (!is_scalable(src.format)) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  if (src.width == 0 || src.height == 0 || !src.pixels) return E_INVALIDARG;
  if (src.stride < std::size_t(src.width) * 4) return E_INVALIDARG;
  return S_OK;
}

HRESULT check_target(const scale_target& t) {
  if (t.width == 0 || t.height == 0 || !t.dst) return E_INVALIDARG;
  if (t.dst_stride < std::size_t(t.width) * 4) return E_INVALIDARG;
  return S_OK;
}

// A target of the source's own size takes its rows as they are.
bool copy_if_same_size(const pixel_view& src, const scale_target& t) {
  if (t.width != src.width || t.height != src.height) return false;
  for (std::uint32_t y = 0; y < t.height; ++y)
    std::memcpy(t.dst + std::size_t(y) * t.dst_stride, src.pixels + std::size_t(y) * src.stride,
                std::size_t(t.width) * 4);
  return true;
}

}  // namespace

HRESULT scale_hq_cubic(const pixel_view& src, std::uint32_t width, std::uint32_t height,
                       std::uint8_t* dst, std::size_t dst_stride) {
  const scale_target target{width, height, dst, dst_stride};
  HRESULT hr = check_source(src);
  if (SUCCEEDED(hr)) hr = check_target(target);
  if (FAILED(hr)) return hr;
  if (copy_if_same_size(src, target)) return S_OK;
  try {
    scaler(src, width, height, dst, dst_stride).run();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT scale_hq_cubic_many(const pixel_view& src, const scale_target* targets, std::size_t count) {
  if (count != 0 && targets == nullptr) return E_INVALIDARG;
  HRESULT hr = check_source(src);
  for (std::size_t i = 0; i < count && SUCCEEDED(hr); ++i) hr = check_target(targets[i]);
  if (FAILED(hr)) return hr;
  try {
    std::vector<std::unique_ptr<scaler>> scalers;
    for (std::size_t i = 0; i < count; ++i) {
      const scale_target& t = targets[i];
      if (!copy_if_same_size(src, t))
        scalers.push_back(std::make_unique<scaler>(src, t.width, t.height, t.dst, t.dst_stride));
    }
    run_shared(src, scalers);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace platform::imaging
