/*
 * Undoes and applies the five PNG row filters. Each filter has a plain byte loop that works on any
 * span of any row, and the SSE2 versions handle 3- and 4-byte pixels, one pixel per register.
 * unfilter_span uses the vector code when the span covers whole pixels and a vector version
 * exists, and the byte loop otherwise. unfilter_row is the span covering the whole row. filter_row
 * is the encoder's inverse and always uses the byte loops.
 */
#include "imaging/codecs/png_filters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::imaging::codec_detail {
namespace {

// Each undoes bytes [begin, end) of a row whose bytes before `begin` are
// already undone.
void unfilter_sub(std::uint8_t* row, std::size_t begin, std::size_t end, std::size_t bpp) {
  // The first bpp bytes have nothing to their left (a zero), so they stay as they are. With bpp 3,
  // bytes 0 to 2 are kept and byte 3 gains byte 0.
  for (std::size_t i = std::max(begin, bpp); i < end; ++i) row[i] = std::uint8_t(row[i] + row[i - bpp]);
}

void unfilter_up(std::uint8_t* row, const std::uint8_t* prev, std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end; ++i) row[i] = std::uint8_t(row[i] + prev[i]);
}

void unfilter_avg(std::uint8_t* row, const std::uint8_t* prev, std::size_t begin, std::size_t end,
                  std::size_t bpp) {
  std::size_t i = begin;
  // The sum is taken in int, so 255 + 255 = 510 halves to 255 without wrapping; the left neighbour
  // of the first pixel is zero.
  for (; i < bpp && i < end; ++i) row[i] = std::uint8_t(row[i] + (prev[i] >> 1));
  for (; i < end; ++i) row[i] = std::uint8_t(row[i] + ((row[i - bpp] + prev[i]) >> 1));
}

inline std::uint8_t paeth(int a, int b, int c) {
  // These are |p - a|, |p - b| and |p - c| for p = a + b - c. Ties go to a, then b. With a=10,
  // b=20, c=15: p=15, pa=5, pb=5, pc=0, so c is chosen.
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return std::uint8_t(a);
  return std::uint8_t(pb <= pc ? b : c);
}

void unfilter_paeth(std::uint8_t* row, const std::uint8_t* prev, std::size_t begin, std::size_t end,
                    std::size_t bpp) {
  std::size_t i = begin;
  // Here a and c are zero, and paeth(0, b, 0) gives b, so only the byte above is added.
  for (; i < bpp && i < end; ++i) row[i] = std::uint8_t(row[i] + prev[i]);
  for (; i < end; ++i) row[i] = std::uint8_t(row[i] + paeth(row[i - bpp], prev[i], prev[i - bpp]));
}

#if defined(__SSE2__)
// One pixel of 3 or 4 bytes in the low lanes of a register. A whole pixel
// at a time: each depends on the one before, so wider steps gain nothing.
template <std::size_t Bpp>
__m128i load_pixel(const std::uint8_t* p) {
  std::uint32_t v = 0;
  // Only Bpp bytes are copied into a zeroed word, so the lanes above the pixel are zero.
  std::memcpy(&v, p, Bpp);
  return _mm_cvtsi32_si128(static_cast<int>(v));
}

template <std::size_t Bpp>
void store_pixel(std::uint8_t* p, __m128i v) {
  const std::uint32_t bits = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v));
  std::memcpy(p, &bits, Bpp);
}

// The pixel left of `begin` (zeros at the row's start).
template <std::size_t Bpp>
__m128i left_of(const std::uint8_t* p, std::size_t begin) {
  // The caller keeps begin a multiple of Bpp, so this is the whole previous pixel.
  return begin == 0 ? _mm_setzero_si128() : load_pixel<Bpp>(p + begin - Bpp);
}

template <std::size_t Bpp>
void sub_sse2(std::uint8_t* row, std::size_t begin, std::size_t end) {
  __m128i a = left_of<Bpp>(row, begin);
  for (std::size_t i = begin; i < end; i += Bpp) {
    // The adds are per byte and wrap mod 256 with no carry between lanes, as the byte loop's cast
    // does.
    a = _mm_add_epi8(a, load_pixel<Bpp>(row + i));
    store_pixel<Bpp>(row + i, a);
  }
}

template <std::size_t Bpp>
void avg_sse2(std::uint8_t* row, const std::uint8_t* prev, std::size_t begin, std::size_t end) {
  const __m128i ones = _mm_set1_epi8(1);
  __m128i a = left_of<Bpp>(row, begin);
  for (std::size_t i = begin; i < end; i += Bpp) {
    const __m128i b = load_pixel<Bpp>(prev + i);
    // The rounded-up average less the dropped half: (a + b) >> 1.
    __m128i avg = _mm_avg_epu8(a, b);
    // _mm_avg_epu8 gives (a + b + 1) >> 1. The low bit of a ^ b is 1 exactly when the sum is odd.
    // Example: a=3, b=4 gives avg 4, minus 1, so 3 = 7 >> 1.
    avg = _mm_sub_epi8(avg, _mm_and_si128(_mm_xor_si128(a, b), ones));
    a = _mm_add_epi8(load_pixel<Bpp>(row + i), avg);
    store_pixel<Bpp>(row + i, a);
  }
}

inline __m128i abs_i16(__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x)); }

inline __m128i select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

template <std::size_t Bpp>
void paeth_sse2(std::uint8_t* row, const std::uint8_t* prev, std::size_t begin, std::size_t end) {
  const __m128i zero = _mm_setzero_si128();
  // Left and upper left, one sample per 16-bit lane.
  __m128i a = _mm_unpacklo_epi8(left_of<Bpp>(row, begin), zero);
  __m128i c = _mm_unpacklo_epi8(left_of<Bpp>(prev, begin), zero);
  for (std::size_t i = begin; i < end; i += Bpp) {
    const __m128i b = _mm_unpacklo_epi8(load_pixel<Bpp>(prev + i), zero);
    __m128i d = _mm_unpacklo_epi8(load_pixel<Bpp>(row + i), zero);
    const __m128i pa0 = _mm_sub_epi16(b, c), pb0 = _mm_sub_epi16(a, c);
    // The results match the byte loop: |b - c|, |a - c| and |a + b - 2c|. The 16-bit lanes hold
    // the range -510 to 510.
    const __m128i pa = abs_i16(pa0), pb = abs_i16(pb0), pc = abs_i16(_mm_add_epi16(pa0, pb0));
    const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
    // This keeps the byte loop's tie order: a when pa is smallest, else b when pb is, else c.
    const __m128i nearest =
        select(_mm_cmpeq_epi16(smallest, pa), a, select(_mm_cmpeq_epi16(smallest, pb), b, c));
    d = _mm_add_epi8(d, nearest);  // the high bytes stay zero
    // Every lane is at most 255, so the saturating pack keeps the bytes unchanged.
    store_pixel<Bpp>(row + i, _mm_packus_epi16(d, d));
    c = b;
    // Both stay in 16-bit lanes: this pixel's above and result become the next one's upper-left
    // and left.
    a = d;
  }
}
#endif

}  // namespace

bool unfilter_row(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t count,
                  std::size_t bpp) {
  return unfilter_span(filter, row, prev, 0, count, bpp);
}

bool unfilter_span(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t begin,
                   std::size_t end, std::size_t bpp) {
  // An unknown type is refused before any byte is changed.
  if (filter > 4) return false;
#if defined(__SSE2__)
  // Spans of whole 3- and 4-byte pixels; Up needs no help.
  using vector_fn = void (*)(std::uint8_t*, const std::uint8_t*, std::size_t, std::size_t);
  static constexpr vector_fn vectors[5][2] = {
      {nullptr, nullptr},
      {[](std::uint8_t* r, const std::uint8_t*, std::size_t b, std::size_t e) { sub_sse2<3>(r, b, e); },
       [](std::uint8_t* r, const std::uint8_t*, std::size_t b, std::size_t e) { sub_sse2<4>(r, b, e); }},
      {nullptr, nullptr},
      {avg_sse2<3>, avg_sse2<4>},
      {paeth_sse2<3>, paeth_sse2<4>},
  };
  // Whole pixels are needed so that the left and upper-left loads line up. None and Up have null
  // entries and fall through to the byte loops.
  if ((bpp == 3 || bpp == 4) && begin % bpp == 0 && end % bpp == 0) {
    if (const vector_fn f = vectors[filter][bpp == 4 ? 1 : 0]) {
      f(row, prev, begin, end);
      return true;
    }
  }
#endif
  switch (filter) {
    case 1: unfilter_sub(row, begin, end, bpp); break;
    case 2: unfilter_up(row, prev, begin, end); break;
    case 3: unfilter_avg(row, prev, begin, end, bpp); break;
    case 4: unfilter_paeth(row, prev, begin, end, bpp); break;
    default: break;  // None
  }
  return true;
}

void filter_row(std::uint8_t filter, const std::uint8_t* row, const std::uint8_t* prev, std::size_t count,
                std::size_t bpp, std::uint8_t* out) {
  // This stays correct for a row shorter than one pixel.
  const std::size_t lead = std::min(bpp, count);  // pixels with nothing to their left
  switch (filter) {
    case 1:
      std::memcpy(out, row, lead);
      // Differences are taken from `row`, never from `out`. If `out` were `row`, byte i - bpp
      // would already be overwritten.
      for (std::size_t i = bpp; i < count; ++i) out[i] = std::uint8_t(row[i] - row[i - bpp]);
      break;
    case 2:
      for (std::size_t i = 0; i < count; ++i) out[i] = std::uint8_t(row[i] - prev[i]);
      break;
    case 3:
      for (std::size_t i = 0; i < lead; ++i) out[i] = std::uint8_t(row[i] - (prev[i] >> 1));
      for (std::size_t i = bpp; i < count; ++i) out[i] = std::uint8_t(row[i] - ((row[i - bpp] + prev[i]) >> 1));
      break;
    case 4:
      for (std::size_t i = 0; i < lead; ++i) out[i] = std::uint8_t(row[i] - prev[i]);
      for (std::size_t i = bpp; i < count; ++i)
        out[i] = std::uint8_t(row[i] - paeth(row[i - bpp], prev[i], prev[i - bpp]));
      break;
    default:
      std::memcpy(out, row, count);
      break;
  }
}

}  // namespace platform::imaging::codec_detail
