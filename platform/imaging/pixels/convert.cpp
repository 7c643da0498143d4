// Every conversion goes through one intermediate: straight (not premultiplied)
// RGBA with 16 bits per channel. 8-bit samples enter as v * 257 and leave as
// the high byte, so 8-bit to 8-bit conversions are exact, and 16-bit samples
// reach 8-bit formats as their high byte.
#include "imaging/pixels/convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "imaging/pixels/pixel_formats.h"

namespace platform::imaging {

namespace {

using kind = pixel_layout;
using layout = pixel_format_info;

// s2.13 fixed point: 1.0 is 8192.
constexpr int k_fixed_one = 8192;

double srgb_from_linear(double l) {
  return l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
}

// Inverse of srgb_from_linear: sRGB value in 0..1 back to linear light.
double linear_from_srgb(double s) {
  return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

// Fixed-point linear 0..1.0 to 16-bit sRGB.
const std::uint16_t* srgb16_from_fixed() {
  // Built once on first use and shared afterwards. It has 8193 entries, one per fixed-point value
  // from 0 to 1.0 inclusive, so entry 0 is 0 and entry 8192 is 65535.
  static const std::vector<std::uint16_t> table = [] {
    std::vector<std::uint16_t> t(k_fixed_one + 1);
    for (int i = 0; i <= k_fixed_one; ++i) {
      t[i] = static_cast<std::uint16_t>(std::lround(srgb_from_linear(double(i) / k_fixed_one) * 65535.0));
    }
    return t;
  }();
  return table.data();
}

// 16-bit sRGB to fixed-point linear.
const std::int16_t* fixed_from_srgb16() {
  // One entry per 16-bit sRGB value. Each is linear light times 8192, rounded, so entry 65535 is
  // 8192, which still fits in int16.
  static const std::vector<std::int16_t> table = [] {
    std::vector<std::int16_t> t(65536);
    for (int i = 0; i < 65536; ++i) {
      t[i] = static_cast<std::int16_t>(std::lround(linear_from_srgb(i / 65535.0) * k_fixed_one));
    }
    return t;
  }();
  return table.data();
}

// Reads the field of `bits` bits for pixel x, packed from the most significant bit of each byte
// down. With bits 2 and x 5: bit 10 falls in byte 1 at shift 4. The shift formula holds only for
// fields that do not cross a byte, as 1, 2, 4 and 8 bits do.
inline std::uint32_t read_bits(const std::uint8_t* row, std::uint64_t x, std::uint32_t bits) {
  const std::uint64_t bit = x * bits;
  const std::uint32_t shift = 8 - bits - static_cast<std::uint32_t>(bit & 7);
  return (row[bit >> 3] >> shift) & ((1u << bits) - 1);
}

// Same bit addressing as read_bits. The old field is cleared with the mask before v is or-ed in,
// and bits of v above the field are dropped.
inline void write_bits(std::uint8_t* row, std::uint64_t x, std::uint32_t bits, std::uint32_t v) {
  const std::uint64_t bit = x * bits;
  const std::uint32_t shift = 8 - bits - static_cast<std::uint32_t>(bit & 7);
  const std::uint32_t mask = ((1u << bits) - 1) << shift;
  row[bit >> 3] = static_cast<std::uint8_t>((row[bit >> 3] & ~mask) | ((v << shift) & mask));
}

// 16-bit samples are little-endian.
inline std::uint16_t rd16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline void wr16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// v * 257 maps 0..255 onto 0..65535 exactly, with 255 giving 65535. Its high byte is v again,
// which makes 8-bit round trips exact.
inline std::uint16_t widen(std::uint32_t v8) { return static_cast<std::uint16_t>(v8 * 257u); }
// Widens a 5-bit field to 8 bits by repeating its top bits in the low ones: 31 gives 255, 16 gives
// 132.
inline std::uint32_t expand5(std::uint32_t v) { return (v << 3) | (v >> 2); }
// 6-bit version of expand5: 63 gives 255.
inline std::uint32_t expand6(std::uint32_t v) { return (v << 2) | (v >> 4); }
// 8-bit value to an n-bit field, rounded.
inline std::uint32_t quantize(std::uint32_t v8, std::uint32_t max) { return (v8 * max + 127) / 255; }

// Rounded c * one / a. The result is clamped to one because a stored colour can exceed its alpha.
// Example: c 64, a 128, one 255 gives (16320 + 64) / 128 = 128. Zero alpha yields 0.
inline std::uint32_t unpremultiply(std::uint32_t c, std::uint32_t a, std::uint32_t one) {
  if (a == 0) return 0;
  const std::uint64_t v = (std::uint64_t(c) * one + a / 2) / a;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, one));
}

// Rounded c * a / one. Example: c 255, a 128, one 255 gives (32640 + 127) / 255 = 128.
inline std::uint32_t premultiply(std::uint32_t c, std::uint32_t a, std::uint32_t one) {
  return static_cast<std::uint32_t>((std::uint64_t(c) * a + one / 2) / one);
}

// Colour channel from naive CMYK: (one - C) * (one - K) / one, rounded.
inline std::uint32_t from_cmyk(std::uint32_t c, std::uint32_t k, std::uint32_t one) {
  // No ink (c 0, k 0) gives one; full black (k == one) gives 0 whatever c is.
  return static_cast<std::uint32_t>((std::uint64_t(one - c) * (one - k) + one / 2) / one);
}

// Rec. 601 luma with weights summing to 65536, so grey stays exact.
inline std::uint32_t luma(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  // The weights sum to 65536, so r == g == b == v returns v. The 64-bit-free arithmetic still fits
  // for 16-bit inputs: 65535 * 65536 + 32768 is below 2^32.
  return (r * 19595u + g * 38470u + b * 7471u + 32768u) >> 16;
}

// Source pixels [x0, x0 + n) of one row to straight RGBA16.
void unpack(const layout& f, const std::uint8_t* row, std::uint64_t x0, std::uint32_t n,
            const WICColor* palette, std::uint32_t palette_size, std::uint16_t* out) {
  // Writes four 16-bit values per pixel, in R, G, B, A order, to `out`.
  switch (f.layout) {
    case kind::indexed:
      for (std::uint32_t i = 0; i < n; ++i, out += 4) {
        const std::uint32_t idx = f.bits_per_pixel == 8 ? row[x0 + i] : read_bits(row, x0 + i, f.bits_per_pixel);
        // An index past the palette reads as opaque black.
        const WICColor c = idx < palette_size ? palette[idx] : 0xFF000000u;
        out[0] = widen((c >> 16) & 0xFF);
        out[1] = widen((c >> 8) & 0xFF);
        out[2] = widen(c & 0xFF);
        out[3] = widen(c >> 24);
      }
      return;
    case kind::gray:
      for (std::uint32_t i = 0; i < n; ++i, out += 4) {
        std::uint16_t v;
        if (f.bits_per_pixel == 16) {
          v = rd16(row + (x0 + i) * 2);
        } else if (f.bits_per_pixel == 8) {
          v = widen(row[x0 + i]);
        } else {
          const std::uint32_t max = (1u << f.bits_per_pixel) - 1;
          // Sub-byte grey is first scaled to 0..255. For 1, 2 and 4 bits, 255 divides by the
          // maximum exactly. Example: the 2-bit value 2 gives 2 * 255 / 3 = 170, then 43690.
          v = widen(read_bits(row, x0 + i, f.bits_per_pixel) * 255u / max);
        }
        out[0] = out[1] = out[2] = v;
        out[3] = 0xFFFF;
      }
      return;
    case kind::bgr555:
    case kind::bgr565:
    case kind::bgra5551:
      for (std::uint32_t i = 0; i < n; ++i, out += 4) {
        // Blue sits in the low 5 bits of the little-endian word. Red is in bits 11..15 for 565 and
        // bits 10..14 for the others.
        const std::uint32_t w = rd16(row + (x0 + i) * 2);
        out[2] = widen(expand5(w & 0x1F));
        if (f.layout == kind::bgr565) {
          out[1] = widen(expand6((w >> 5) & 0x3F));
          out[0] = widen(expand5(w >> 11));
        } else {
          out[1] = widen(expand5((w >> 5) & 0x1F));
          out[0] = widen(expand5((w >> 10) & 0x1F));
        }
        // Only 5551 carries alpha: bit 15 clear means transparent. Other 16-bit layouts read as
        // opaque.
        out[3] = (f.layout == kind::bgra5551 && !(w & 0x8000)) ? 0 : 0xFFFF;
      }
      return;
    case kind::bytes: {
      // f.r, f.g, f.b and f.a are byte offsets within a pixel of f.samples bytes. A negative f.a
      // means the format has no alpha, and the pixel reads as opaque.
      const std::uint8_t* p = row + x0 * f.samples;
      for (std::uint32_t i = 0; i < n; ++i, out += 4, p += f.samples) {
        std::uint32_t r = p[f.r], g = p[f.g], b = p[f.b];
        const std::uint32_t a = f.a >= 0 ? p[f.a] : 255u;
        if (f.alpha == alpha_kind::premultiplied) {
          r = unpremultiply(r, a, 255);
          g = unpremultiply(g, a, 255);
          b = unpremultiply(b, a, 255);
        }
        out[0] = widen(r);
        out[1] = widen(g);
        out[2] = widen(b);
        out[3] = widen(a);
      }
      return;
    }
    case kind::words: {
      // Same as the byte case, but the offsets count 16-bit samples, hence the factors of 2.
      const std::uint8_t* p = row + x0 * f.samples * 2;
      for (std::uint32_t i = 0; i < n; ++i, out += 4, p += f.samples * 2) {
        std::uint32_t r = rd16(p + f.r * 2), g = rd16(p + f.g * 2), b = rd16(p + f.b * 2);
        const std::uint32_t a = f.a >= 0 ? rd16(p + f.a * 2) : 0xFFFFu;
        if (f.alpha == alpha_kind::premultiplied) {
          r = unpremultiply(r, a, 0xFFFF);
          g = unpremultiply(g, a, 0xFFFF);
          b = unpremultiply(b, a, 0xFFFF);
        }
        out[0] = static_cast<std::uint16_t>(r);
        out[1] = static_cast<std::uint16_t>(g);
        out[2] = static_cast<std::uint16_t>(b);
        out[3] = static_cast<std::uint16_t>(a);
      }
      return;
    }
    case kind::fixed: {
      // Linear light, clamped to 0..1, colour encoded to sRGB; alpha stays linear.
      const std::uint16_t* to_srgb = srgb16_from_fixed();
      // Each pixel is four s2.13 samples in eight bytes, stored B, G, R, A.
      const std::uint8_t* p = row + x0 * 8;
      // The raw word is read as signed, so negative values clamp to 0 and values above 1.0 clamp
      // to 8192. This also keeps the index inside the 8193-entry table.
      auto clamp = [](std::uint16_t raw) {
        return std::clamp<int>(static_cast<std::int16_t>(raw), 0, k_fixed_one);
      };
      for (std::uint32_t i = 0; i < n; ++i, out += 4, p += 8) {
        out[0] = to_srgb[clamp(rd16(p + 4))];
        out[1] = to_srgb[clamp(rd16(p + 2))];
        out[2] = to_srgb[clamp(rd16(p))];
        // Rounded scaling of fixed-point alpha to 16 bits: 8192 gives 65535, and 4096 gives (4096
        // * 65535 + 4096) / 8192 = 32768.
        out[3] = static_cast<std::uint16_t>((clamp(rd16(p + 6)) * 65535 + k_fixed_one / 2) / k_fixed_one);
      }
      return;
    }
    case kind::cmyk8: {
      // Bytes are C, M, Y, K, and K darkens every channel. CMYK has no alpha, so the pixel is
      // opaque.
      const std::uint8_t* p = row + x0 * 4;
      for (std::uint32_t i = 0; i < n; ++i, out += 4, p += 4) {
        out[0] = widen(from_cmyk(p[0], p[3], 255));
        out[1] = widen(from_cmyk(p[1], p[3], 255));
        out[2] = widen(from_cmyk(p[2], p[3], 255));
        out[3] = 0xFFFF;
      }
      return;
    }
    case kind::cmyk16: {
      const std::uint8_t* p = row + x0 * 8;
      for (std::uint32_t i = 0; i < n; ++i, out += 4, p += 8) {
        // The 16-bit layout keeps the same order, so K is the fourth word at byte 6.
        const std::uint32_t k = rd16(p + 6);
        out[0] = static_cast<std::uint16_t>(from_cmyk(rd16(p), k, 0xFFFF));
        out[1] = static_cast<std::uint16_t>(from_cmyk(rd16(p + 2), k, 0xFFFF));
        out[2] = static_cast<std::uint16_t>(from_cmyk(rd16(p + 4), k, 0xFFFF));
        out[3] = 0xFFFF;
      }
      return;
    }
  }
}

// Naive RGB -> CMYK, the inverse of from_cmyk.
inline void to_cmyk(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t one, std::uint32_t out[4]) {
  // K is what the brightest channel lacks; the colour channels are then rescaled against that
  // brightest value. Example with one 255 and r 128, g 64, b 0: mx 128 gives K 127, C 0, M 127, Y
  // 255, and from_cmyk(0, 127) gives back 128.
  const std::uint32_t mx = std::max({r, g, b});
  out[3] = one - mx;
  // Pure black becomes K alone, which also avoids dividing by zero.
  if (mx == 0) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  const std::uint32_t in[3] = {r, g, b};
  for (int c = 0; c < 3; ++c) {
    out[c] = one - static_cast<std::uint32_t>((std::uint64_t(in[c]) * one + mx / 2) / mx);
  }
}

// Straight RGBA16 pixels to destination pixels [x0, x0 + n) of one row.
// Sub-byte destinations expect the row's bytes zeroed beforehand.
void pack(const layout& f, const std::uint16_t* in, std::uint64_t x0, std::uint32_t n, std::uint8_t* row) {
  // Reads four 16-bit values per pixel (R, G, B, A) from `in` and writes pixel x0 + i of `row`.
  switch (f.layout) {
    case kind::indexed:
      return;  // refused by can_convert
    case kind::gray:
      for (std::uint32_t i = 0; i < n; ++i, in += 4) {
        if (f.bits_per_pixel == 16) {
          // 16-bit grey takes luma of the full 16-bit channels. Narrower grey takes luma of their
          // high bytes.
          wr16(row + (x0 + i) * 2, luma(in[0], in[1], in[2]));
          continue;
        }
        const std::uint32_t y = luma(in[0] >> 8, in[1] >> 8, in[2] >> 8);
        if (f.bits_per_pixel == 8) {
          row[x0 + i] = static_cast<std::uint8_t>(y);
        } else {
          // Example: y 200 into 2 bits gives (200 * 3 + 127) / 255 = 2.
          write_bits(row, x0 + i, f.bits_per_pixel, quantize(y, (1u << f.bits_per_pixel) - 1));
        }
      }
      return;
    case kind::bgr555:
    case kind::bgr565:
    case kind::bgra5551:
      for (std::uint32_t i = 0; i < n; ++i, in += 4) {
        const std::uint32_t r = in[0] >> 8, g = in[1] >> 8, b = in[2] >> 8;
        std::uint32_t w = quantize(b, 31);
        if (f.layout == kind::bgr565) {
          w |= quantize(g, 63) << 5 | quantize(r, 31) << 11;
        } else {
          w |= quantize(g, 31) << 5 | quantize(r, 31) << 10;
          // The single alpha bit is set when 8-bit alpha is at least 128.
          if (f.layout == kind::bgra5551 && (in[3] >> 8) >= 128) w |= 0x8000;
        }
        wr16(row + (x0 + i) * 2, w);
      }
      return;
    case kind::bytes: {
      std::uint8_t* p = row + x0 * f.samples;
      for (std::uint32_t i = 0; i < n; ++i, in += 4, p += f.samples) {
        std::uint32_t r = in[0] >> 8, g = in[1] >> 8, b = in[2] >> 8;
        const std::uint32_t a = in[3] >> 8;
        // Premultiplication is done after narrowing to 8 bits, matching unpremultiply in unpack.
        if (f.alpha == alpha_kind::premultiplied) {
          r = premultiply(r, a, 255);
          g = premultiply(g, a, 255);
          b = premultiply(b, a, 255);
        }
        p[f.r] = static_cast<std::uint8_t>(r);
        p[f.g] = static_cast<std::uint8_t>(g);
        p[f.b] = static_cast<std::uint8_t>(b);
        // A 3-sample format without alpha writes only its colour bytes.
        if (f.a >= 0) {
          p[f.a] = static_cast<std::uint8_t>(a);
        } else if (f.samples == 4) {
          p[3] = 0xFF;  // the unused byte of 32bppBGR/RGB
        }
      }
      return;
    }
    case kind::words: {
      std::uint8_t* p = row + x0 * f.samples * 2;
      for (std::uint32_t i = 0; i < n; ++i, in += 4, p += f.samples * 2) {
        // 16-bit layouts keep the full intermediate precision; nothing is narrowed.
        std::uint32_t r = in[0], g = in[1], b = in[2];
        const std::uint32_t a = in[3];
        if (f.alpha == alpha_kind::premultiplied) {
          r = premultiply(r, a, 0xFFFF);
          g = premultiply(g, a, 0xFFFF);
          b = premultiply(b, a, 0xFFFF);
        }
        wr16(p + f.r * 2, r);
        wr16(p + f.g * 2, g);
        wr16(p + f.b * 2, b);
        if (f.a >= 0) wr16(p + f.a * 2, a);
      }
      return;
    }
    case kind::fixed: {
      // Writes B, G, R, A, the same order unpack reads. Colour goes back to linear light through
      // the table.
      const std::int16_t* to_linear = fixed_from_srgb16();
      std::uint8_t* p = row + x0 * 8;
      for (std::uint32_t i = 0; i < n; ++i, in += 4, p += 8) {
        wr16(p, static_cast<std::uint16_t>(to_linear[in[2]]));
        wr16(p + 2, static_cast<std::uint16_t>(to_linear[in[1]]));
        wr16(p + 4, static_cast<std::uint16_t>(to_linear[in[0]]));
        // Rounded: 65535 gives 8192, and 0 gives 0.
        wr16(p + 6, (std::uint32_t(in[3]) * k_fixed_one + 32767) / 65535);
      }
      return;
    }
    case kind::cmyk8:
    case kind::cmyk16: {
      const bool wide = f.layout == kind::cmyk16;
      // Four bytes or four 16-bit words per pixel; p advances inside the per-channel loops.
      std::uint8_t* p = row + x0 * (wide ? 8 : 4);
      for (std::uint32_t i = 0; i < n; ++i, in += 4) {
        std::uint32_t cmyk[4];
        if (wide) {
          to_cmyk(in[0], in[1], in[2], 0xFFFF, cmyk);
          for (int c = 0; c < 4; ++c, p += 2) wr16(p, cmyk[c]);
        } else {
          to_cmyk(in[0] >> 8, in[1] >> 8, in[2] >> 8, 255, cmyk);
          for (int c = 0; c < 4; ++c) *p++ = static_cast<std::uint8_t>(cmyk[c]);
        }
      }
      return;
    }
  }
}

// Rounds a row of bits up to whole bytes: 3 pixels at 4 bits need 2 bytes.
inline std::uint64_t row_bytes(std::uint64_t width, std::uint32_t bits) { return (width * bits + 7) / 8; }

// Between straight 8-bit layouts (BGRA <-> RGBA, 24 <-> 32 bits) the
// intermediate adds nothing: move the bytes directly.
bool is_plain_bytes(const layout& f) { return f.layout == kind::bytes && f.alpha != alpha_kind::premultiplied; }

// Moves pixels between straight 8-bit layouts without the intermediate. `dst` is the start of the
// output row, and the rectangle starts at its pixel 0.
void swizzle_row(const layout& from, const layout& into, const std::uint8_t* src, std::uint64_t x0, std::uint32_t n,
                 std::uint8_t* dst) {
  const std::uint8_t* p = src + x0 * from.samples;
  // Alpha is carried over only when both sides have it. Otherwise a 4-byte destination gets 0xFF
  // at byte 3.
  const bool keep_alpha = from.a >= 0 && into.a >= 0;
  if (from.samples == 4 && into.samples == 4) {
    // Whole pixels as little-endian words: swap bytes 0 and 2 when the
    // colour order differs, set byte 3 when no alpha is carried over.
    const std::uint32_t fill = keep_alpha ? 0u : 0xFF000000u;
    // Only the red offset is compared: a differing one is taken to mean R and B trade places at
    // bytes 0 and 2.
    if (from.r == into.r) {
      for (std::uint32_t i = 0; i < n; ++i, p += 4, dst += 4) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        v |= fill;
        std::memcpy(dst, &v, 4);
      }
    } else {
      for (std::uint32_t i = 0; i < n; ++i, p += 4, dst += 4) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        // Example: bytes DD CC BB AA (v 0xAABBCCDD) become 0xAADDCCBB, that is bytes BB CC DD AA.
        v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16) | fill;
        std::memcpy(dst, &v, 4);
      }
    }
    return;
  }
  const int r = from.r, g = from.g, b = from.b, a = from.a;
  const int out_r = into.r, out_g = into.g, out_b = into.b;
  // In the general path, 4-sample destinations get alpha or 0xFF at byte 3. 3-sample destinations
  // get colour only.
  const int out_a = into.samples == 4 ? 3 : -1;
  for (std::uint32_t i = 0; i < n; ++i, p += from.samples, dst += into.samples) {
    dst[out_r] = p[r];
    dst[out_g] = p[g];
    dst[out_b] = p[b];
    if (out_a >= 0) dst[out_a] = keep_alpha ? p[a] : 0xFF;
  }
}

// Same format: copy, shifting bits when a sub-byte rectangle starts mid-byte.
void copy_row(const layout& f, const std::uint8_t* src, std::uint64_t x0, std::uint32_t n, std::uint8_t* dst) {
  // Whole-byte formats need no shifting: one memcpy from pixel x0.
  if (f.bits_per_pixel % 8 == 0) {
    std::memcpy(dst, src + x0 * (f.bits_per_pixel / 8), std::size_t(n) * (f.bits_per_pixel / 8));
    return;
  }
  // Sub-byte rows are repacked from bit 0. With 1-bit pixels, x0 3 becomes position 0, and bits
  // past the last pixel stay zero.
  std::memset(dst, 0, row_bytes(n, f.bits_per_pixel));
  for (std::uint32_t i = 0; i < n; ++i) write_bits(dst, i, f.bits_per_pixel, read_bits(src, x0 + i, f.bits_per_pixel));
}

}  // namespace

// Unknown formats are refused. The pointer comparison relies on find_pixel_format returning one
// entry per format.
bool can_convert(const GUID& from, const GUID& to) {
  const layout* src = find_pixel_format(from);
  const layout* dst = find_pixel_format(to);
  if (!src || !dst) return false;
  // Choosing a palette is not done: indexed targets only as a plain copy.
  return !dst->indexed() || src == dst;
}

// After validation, one of three paths converts each row: a plain copy for the same format, a byte
// swizzle between straight 8-bit layouts, or a round trip through the RGBA16 intermediate.
HRESULT convert_pixels(const pixel_view& src, const WICRect& rect, const GUID& to, std::uint8_t* dst,
                       std::size_t dst_stride, std::size_t dst_size) {
  if (!can_convert(src.format, to)) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  const layout& from = *find_pixel_format(src.format);
  const layout& into = *find_pixel_format(to);

  // The sums are taken in 64 bits so a huge X + Width cannot wrap round and pass the bounds test.
  if (rect.X < 0 || rect.Y < 0 || rect.Width < 0 || rect.Height < 0 ||
      std::int64_t(rect.X) + rect.Width > std::int64_t(src.width) ||
      std::int64_t(rect.Y) + rect.Height > std::int64_t(src.height)) {
    return E_INVALIDARG;
  }
  // An empty rectangle succeeds before the buffer checks, so null pixels or a null destination are
  // accepted for it.
  if (rect.Width == 0 || rect.Height == 0) return S_OK;
  // The source stride must hold a whole row of the full source width, not just the rectangle.
  if (!src.pixels || src.stride < row_bytes(src.width, from.bits_per_pixel)) return E_INVALIDARG;
  if (!dst) return E_INVALIDARG;

  const std::uint64_t out_row = row_bytes(std::uint64_t(rect.Width), into.bits_per_pixel);
  if (dst_stride < out_row) return WINCODEC_ERR_INSUFFICIENTBUFFER;
  // The last row needs only out_row bytes, not a full stride. Example: height 3, stride 16 and
  // out_row 10 need 42 bytes.
  const std::uint64_t needed = std::uint64_t(rect.Height - 1) * dst_stride + out_row;
  if (needed > dst_size) return WINCODEC_ERR_INSUFFICIENTBUFFER;

  const std::uint32_t width = static_cast<std::uint32_t>(rect.Width);
  const std::uint64_t x0 = static_cast<std::uint64_t>(rect.X);
  if (&from == &into) {
    for (std::int32_t y = 0; y < rect.Height; ++y) {
      copy_row(from, src.pixels + std::uint64_t(rect.Y + y) * src.stride, x0, width, dst + std::uint64_t(y) * dst_stride);
    }
    return S_OK;
  }
  if (is_plain_bytes(from) && is_plain_bytes(into)) {
    for (std::int32_t y = 0; y < rect.Height; ++y) {
      swizzle_row(from, into, src.pixels + std::uint64_t(rect.Y + y) * src.stride, x0, width,
                  dst + std::uint64_t(y) * dst_stride);
    }
    return S_OK;
  }
  // Reached only on the general path, so a same-format copy of indexed pixels needs no palette.
  if (from.layout == kind::indexed && (!src.palette || src.palette_size == 0)) return WINCODEC_ERR_PALETTEUNAVAILABLE;

  // Chunks keep the intermediate in the first-level cache.
  constexpr std::uint32_t k_chunk = 1024;
  std::vector<std::uint16_t> rgba;
  try {
    // At most 1024 pixels of four channels: a width of 300 allocates 1200 values.
    rgba.resize(std::size_t(std::min(width, k_chunk)) * 4);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (std::int32_t y = 0; y < rect.Height; ++y) {
    const std::uint8_t* in = src.pixels + std::uint64_t(rect.Y + y) * src.stride;
    std::uint8_t* out = dst + std::uint64_t(y) * dst_stride;
    // Zeroed because pack expects it for sub-byte destinations; this also leaves the unused bits
    // of the last byte at zero.
    if (into.bits_per_pixel < 8) std::memset(out, 0, out_row);
    for (std::uint32_t done = 0; done < width; done += k_chunk) {
      const std::uint32_t n = std::min(k_chunk, width - done);
      unpack(from, in, x0 + done, n, src.palette, src.palette_size, rgba.data());
      // Unpack reads from source position x0 + done. Pack writes at done, because output columns
      // count from the rectangle's left edge.
      pack(into, rgba.data(), done, n, out);
    }
  }
  return S_OK;
}

}  // namespace platform::imaging
