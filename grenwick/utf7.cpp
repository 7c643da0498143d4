#include "grenwick/utf7.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "platform/detail/utf7.h"
#include "platform/detail/utf8.h"
#include "platform/surrogates.h"

namespace grenwick {
namespace {

using byte = unsigned char;
using platform::utf7::base64_digits;

// The source is converted a part at a time: straight into the target while
// the target has room for the most a part can give, else through a buffer
// of that size (so size queries and short targets cost no checks per byte).
constexpr std::size_t part_bytes = 4096;
// Neither direction gives more than 5 bytes a source byte; slack covers what
// a part writes of state it took over, and a character that runs past it.
constexpr std::size_t most_per_byte = 5;
constexpr std::size_t slack = 64;
constexpr std::size_t most_per_part = most_per_byte * part_bytes + slack;

// Feeds a codec the source a part at a time; Codec::convert(p, stop, end,
// out) converts from p up to at least stop (a character may run past it)
// and gives false to refuse the text; Codec::finish(out) ends it.
template <typename Codec>
int run(Codec& codec, const char* src, std::size_t n, char* dst, std::size_t cap) {
  if (src == nullptr || n == 0) return 0;
  const bool query = cap == 0 || dst == nullptr;
  char buffer[most_per_part];
  std::size_t total = 0;
  auto take = [&](auto&& convert) {
    const bool direct = !query && cap - total >= most_per_part;
    char* const start = direct ? dst + total : buffer;
    char* out = start;
    if (!convert(out)) return false;
    const auto written = static_cast<std::size_t>(out - start);
    if (!direct && !query) {
      if (written > cap - total) return false;
      std::memcpy(dst + total, buffer, written);
    }
    total += written;
    return true;
  };
  const auto* p = reinterpret_cast<const byte*>(src);
  const byte* const end = p + n;
  while (p < end) {
    const byte* const stop = end - p > static_cast<std::ptrdiff_t>(part_bytes) ? p + part_bytes : end;
    if (!take([&](char*& out) { return codec.convert(p, stop, end, out); })) return 0;
  }
  if (!take([&](char*& out) { return codec.finish(out), true; })) return 0;
  return total > static_cast<std::size_t>(INT_MAX) ? 0 : static_cast<int>(total);
}

bool direct(byte c) { return platform::utf7::direct_characters[c & 0x7F] & (c < 0x80); }

const byte* direct_run_end(const byte* p, const byte* end) {
  while (end - p >= 8 && (direct(p[0]) & direct(p[1]) & direct(p[2]) & direct(p[3]) & direct(p[4]) &
                          direct(p[5]) & direct(p[6]) & direct(p[7])))
    p += 8;
  while (p < end && direct(*p)) ++p;
  return p;
}

// As WideCharToMultiByte writes UTF-7: direct characters as themselves, '+'
// as "+-", the rest as UTF-16 units in base64 runs each closed by '-'.
// Units are written three at a time, as eight digits.
class encoder {
 public:
  explicit encoder(bool refuse) : refuse_(refuse) {}

  bool convert(const byte*& p, const byte* stop, const byte* end, char*& out) {
    while (p < stop) {
      if (direct(*p)) {
        const byte* const run = direct_run_end(p, stop);
        close(out);
        std::memcpy(out, p, static_cast<std::size_t>(run - p));
        out += run - p;
        p = run;
        continue;
      }
      char32_t c = *p;
      if (c < 0x80) {
        ++p;
      } else {
        const platform::utf8::step s = platform::utf8::decode(p, end);
        if (!s.ok && refuse_) return false;
        c = s.ok ? s.code_point : platform::replacement_character;
        p += s.length;
      }
      if (c == U'+') {
        close(out);
        *out++ = '+';
        *out++ = '-';
        continue;
      }
      if (!in_run_) {
        *out++ = '+';
        in_run_ = true;
      }
      platform::put_utf16_units(c, [&](char16_t u) { unit(u, out); });
    }
    return true;
  }

  void finish(char*& out) { close(out); }

 private:
  void unit(char16_t u, char*& out) {
    bits_ = (bits_ << 16) | u;
    nbits_ += 16;
    if (nbits_ < 48) return;
    for (int k = 0; k < 8; ++k) out[k] = base64_digits[(bits_ >> (42 - 6 * k)) & 63];
    out += 8;
    bits_ = 0;
    nbits_ = 0;
  }

  // The digits of the bits left, the last one padded with zero bits, and '-'.
  void close(char*& out) {
    if (!in_run_) return;
    while (nbits_ >= 6) {
      nbits_ -= 6;
      *out++ = base64_digits[(bits_ >> nbits_) & 63];
    }
    if (nbits_ > 0) *out++ = base64_digits[(bits_ << (6 - nbits_)) & 63];
    *out++ = '-';
    in_run_ = false;
    bits_ = 0;
    nbits_ = 0;
  }

  bool refuse_;
  bool in_run_ = false;
  std::uint64_t bits_ = 0;  // nbits_ (0, 16 or 32) bits not yet written
  int nbits_ = 0;
};

// As MultiByteToWideChar reads UTF-7 and WideCharToMultiByte writes the
// units as UTF-8: a shifted run ends at any byte outside base64 (a '-'
// there is absorbed, "+-" is '+'), leftover bits are dropped, bytes above
// 0x7F are U+FFFD. A high surrogate waits for the next unit, even one in the
// next run; a surrogate left without its partner is U+FFFD. Base64 is read
// four digits at a time while they last.
class decoder {
 public:
  bool convert(const byte*& p, const byte* stop, const byte*, char*& out) {
    while (p < stop) {
      if (!shifted_) {
        const byte* const run = platform::utf7::unshifted_run_end(p, stop);
        if (run != p) {
          flush(out);
          std::memcpy(out, p, static_cast<std::size_t>(run - p));
          out += run - p;
          p = run;
          continue;
        }
        shift_or_put(*p++, out);
        continue;
      }
      while (stop - p >= 4) {
        const int v0 = platform::utf7::base64_value(p[0]), v1 = platform::utf7::base64_value(p[1]);
        const int v2 = platform::utf7::base64_value(p[2]), v3 = platform::utf7::base64_value(p[3]);
        if ((v0 | v1 | v2 | v3) < 0) break;
        take_bits(static_cast<std::uint32_t>(v0 << 18 | v1 << 12 | v2 << 6 | v3), 24, out);
        p += 4;
      }
      if (p == stop) break;
      const int v = platform::utf7::base64_value(*p);
      if (v >= 0) {
        take_bits(static_cast<std::uint32_t>(v), 6, out);
        ++p;
        continue;
      }
      const byte c = *p++;
      const bool empty = shift_empty_;
      shifted_ = false;
      bits_ = 0;
      nbits_ = 0;
      if (c != '-')
        shift_or_put(c, out);
      else if (empty)
        put(U'+', out);
    }
    return true;
  }

  void finish(char*& out) { flush(out); }

 private:
  void shift_or_put(byte c, char*& out) {
    if (c == '+') {
      shifted_ = true;
      shift_empty_ = true;
    } else {
      put(c < 0x80 ? c : platform::replacement_character, out);
    }
  }

  void take_bits(std::uint32_t value, int count, char*& out) {
    bits_ = (bits_ << count) | value;
    nbits_ += count;
    shift_empty_ = false;
    while (nbits_ >= 16) {
      nbits_ -= 16;
      unit(static_cast<char32_t>((bits_ >> nbits_) & 0xFFFF), out);
    }
    bits_ &= (std::uint64_t{1} << nbits_) - 1;
  }

  void unit(char32_t u, char*& out) {
    if (platform::is_high_surrogate(u)) {
      flush(out);
      high_ = u;
    } else if (platform::is_low_surrogate(u) && high_ != 0) {
      out += platform::utf8::encode_escaped(platform::from_surrogate_pair(high_, u), out);
      high_ = 0;
    } else {
      put(u, out);
    }
  }

  // A character other than a low surrogate: a waiting high one is left alone.
  void put(char32_t c, char*& out) {
    flush(out);
    if (platform::is_surrogate(c)) c = platform::replacement_character;
    out += platform::utf8::encode_escaped(c, out);
  }

  void flush(char*& out) {
    if (high_ == 0) return;
    out += platform::utf8::encode_escaped(platform::replacement_character, out);
    high_ = 0;
  }

  bool shifted_ = false;
  bool shift_empty_ = false;  // nothing read since the '+'
  std::uint64_t bits_ = 0;    // nbits_ (< 16) bits of the next unit
  int nbits_ = 0;
  char32_t high_ = 0;
};

}  // namespace

int utf8_to_utf7(const char* src, std::size_t n, char* dst, std::size_t cap, invalid_utf8 invalid) {
  encoder codec(invalid == invalid_utf8::refuse);
  return run(codec, src, n, dst, cap);
}

int utf7_to_utf8(const char* src, std::size_t n, char* dst, std::size_t cap) {
  decoder codec;
  return run(codec, src, n, dst, cap);
}

}  // namespace grenwick
