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
constexpr std::size_t part_bytes = utf7_part_bytes;
// Neither direction gives more than 5 bytes a source byte; slack covers what
// a part writes of state it took over, a character or a group of digits that
// runs past it, and the bytes a run copy or a word of digits stores past its
// end.
constexpr std::size_t most_per_byte = 5;
constexpr std::size_t slack = 64;
constexpr std::size_t most_per_part = most_per_byte * part_bytes + slack;

// Feeds a codec the source a part at a time; Codec::convert(p, stop, end,
// out) converts from p up to at least stop (a character or a group of digits
// may run past it) and gives false to refuse the text; Codec::finish(out)
// ends it.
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

bool direct(byte c) { return platform::utf7::direct_characters[c]; }

// Both codecs copy runs of bytes that stand for themselves a word at a time,
// each word stored whole before the run's end is known (see slack).

// Copies the width bytes at p when all are direct characters and says so,
// else those before the first that is none.
template <int width>
bool copy_direct(const byte*& p, char*& out) {
  std::memcpy(out, p, width);
  unsigned all = 0;
  for (int k = 0; k < width; ++k) all |= static_cast<unsigned>(direct(p[k])) << k;
  const int n = all == (1u << width) - 1 ? width : __builtin_ctz(~all);
  p += n;
  out += n;
  return n == width;
}

// Copies the run of direct characters at p: four bytes first (runs between
// other characters are often short), then eight at a time.
void copy_direct_run(const byte*& p, const byte* stop, char*& out) {
  if (stop - p >= 4 && !copy_direct<4>(p, out)) return;
  while (stop - p >= 8)
    if (!copy_direct<8>(p, out)) return;
  while (p < stop && direct(*p)) *out++ = static_cast<char>(*p++);
}

// Copies the run of bytes at p that UTF-7 takes as themselves outside a
// shifted run.
void copy_unshifted_run(const byte*& p, const byte* stop, char*& out) {
  while (stop - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    std::memcpy(out, &word, sizeof word);
    if (const std::uint64_t stops = platform::utf7::unshifted_stops(word)) {
      const int n = __builtin_ctzll(stops) / 8;
      p += n;
      out += n;
      return;
    }
    p += 8;
    out += 8;
  }
  while (p < stop && *p < 0x80 && *p != '+') *out++ = static_cast<char>(*p++);
}

bool continuation(byte b) { return (b & 0xC0) == 0x80; }

// The count base64 digits of the low 6 * count bits of value (first digit
// highest), stored as one word (count <= 8): a run's units go out three at
// a time.
template <int count>
void put_digits(std::uint64_t value, char* out) {
  std::uint64_t word = 0;
  for (int k = 0; k < count; ++k) {
    const auto digit = static_cast<byte>(base64_digits[(value >> (6 * (count - 1 - k))) & 63]);
    word |= std::uint64_t{digit} << (8 * k);
  }
  std::memcpy(out, &word, sizeof word);
}

// The codecs below work on copies of their state and of the output cursor,
// kept in registers: stores through a char pointer could otherwise change
// any member, so each would be reloaded after every byte written.

// As WideCharToMultiByte writes UTF-7: direct characters as themselves, '+'
// as "+-", the rest as UTF-16 units in base64 runs each closed by '-'.
// Units are written three at a time, as eight digits.
class encoder {
 public:
  explicit encoder(bool refuse) : refuse_(refuse) {}

  bool convert(const byte*& from, const byte* stop, const byte* end, char*& to) {
    state s = state_;
    const byte* p = from;
    char* out = to;
    bool ok = true;
    while (p < stop) {
      if (direct(*p)) {
        close(s, out);
        copy_direct_run(p, stop, out);
        if (p == stop) break;
      }
      // The byte at p is no direct character.
      char32_t c = *p;
      if (c < 0x80) {
        ++p;
      } else if (c >= 0xC2 && c <= 0xDF && end - p >= 2 && continuation(p[1])) {
        c = (c & 0x1F) << 6 | (p[1] & 0x3F);
        p += 2;
      } else if (c >= 0xE1 && c <= 0xEF && c != 0xED && end - p >= 3 && continuation(p[1]) &&
                 continuation(p[2])) {  // the three-byte forms that any continuation bytes make whole
        c = (c & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        p += 3;
      } else {
        const platform::utf8::step step = platform::utf8::decode(p, end);
        if (!step.ok && refuse_) {
          ok = false;
          break;
        }
        c = step.ok ? step.code_point : platform::replacement_character;
        p += step.length;
      }
      if (c == U'+') {
        close(s, out);
        *out++ = '+';
        *out++ = '-';
        continue;
      }
      if (!s.in_run) {
        *out++ = '+';
        s.in_run = true;
      }
      add(s, c, out);
    }
    state_ = s;
    from = p;
    to = out;
    return ok;
  }

  void finish(char*& out) { close(state_, out); }

 private:
  struct state {
    bool in_run = false;
    std::uint64_t bits = 0;  // nbits (0, 16 or 32) bits not yet written
    int nbits = 0;
  };

  // The character's units (a pair as one 32-bit value: at most 64 bits
  // wait), and the next eight digits once 48 bits are there.
  static void add(state& s, char32_t c, char*& out) {
    if (platform::needs_surrogate_pair(c)) {
      s.bits = s.bits << 32 | std::uint32_t{platform::high_surrogate_of(c)} << 16 | platform::low_surrogate_of(c);
      s.nbits += 32;
    } else {
      s.bits = s.bits << 16 | c;
      s.nbits += 16;
    }
    if (s.nbits < 48) return;
    s.nbits -= 48;
    put_digits<8>(s.bits >> s.nbits, out);
    out += 8;
    s.bits &= (std::uint64_t{1} << s.nbits) - 1;
  }

  // The digits of the bits left, the last one padded with zero bits, and
  // '-': three or six digits are stored as a word, the cursor moves past
  // those wanted.
  static void close(state& s, char*& out) {
    if (!s.in_run) return;
    if (s.nbits <= 16)
      put_digits<3>(s.bits << (18 - s.nbits), out);
    else
      put_digits<6>(s.bits << (36 - s.nbits), out);
    out += (s.nbits + 5) / 6;
    *out++ = '-';
    s = state{};
  }

  bool refuse_;
  state state_;
};

// As MultiByteToWideChar reads UTF-7 and WideCharToMultiByte writes the
// units as UTF-8: a shifted run ends at any byte outside base64 (a '-'
// there is absorbed, "+-" is '+'), leftover bits are dropped, bytes above
// 0x7F are U+FFFD. A high surrogate waits for the next unit, even one in the
// next run; a surrogate left without its partner is U+FFFD. Base64 is read
// four digits at a time, the group that holds a run's end as well.
class decoder {
 public:
  bool convert(const byte*& from, const byte* stop, const byte* end, char*& to) {
    state s = state_;
    const byte* p = from;
    char* out = to;
    while (p < stop) {
      if (!s.shifted) {
        if (*p < 0x80 && *p != '+') {
          flush(s, out);
          copy_unshifted_run(p, stop, out);
          if (p == stop) break;
        }
        // The byte at p is '+' or above 0x7F.
        shift_or_put(s, *p++, out);
        if (!s.shifted) continue;
      }
      if (end - p >= 4) {
        // The values of four bytes, a byte each (first digit lowest); a byte
        // that is no digit has its high bit set, and the run ends there.
        std::uint32_t values = 0;
        for (int k = 0; k < 4; ++k)
          values |= std::uint32_t{static_cast<byte>(platform::utf7::base64_value(p[k]))} << (8 * k);
        std::uint32_t v = values & 0x3F3F3F3Fu;  // packed pairwise into 24 bits, first digit highest
        v = (v & 0x00FF00FFu) << 6 | (v >> 8 & 0x00FF00FFu);
        v = (v & 0xFFFFu) << 12 | v >> 16;
        const std::uint32_t ends = values & 0x80808080u;
        if (ends == 0) {
          take_bits(s, v, 24, out);
          p += 4;
          continue;
        }
        const int count = __builtin_ctz(ends) / 8;
        if (count > 0) take_bits(s, v >> (24 - 6 * count), 6 * count, out);
        p += count;
      } else {
        for (int v; p < end && (v = platform::utf7::base64_value(*p)) >= 0; ++p)
          take_bits(s, static_cast<std::uint32_t>(v), 6, out);
        if (p == end) break;
      }
      const byte c = *p++;
      const bool empty = s.shift_empty;
      s.shifted = false;
      s.bits = 0;
      s.nbits = 0;
      if (c != '-')
        shift_or_put(s, c, out);
      else if (empty)
        put(s, U'+', out);
    }
    state_ = s;
    from = p;
    to = out;
    return true;
  }

  void finish(char*& out) { flush(state_, out); }

 private:
  struct state {
    bool shifted = false;
    bool shift_empty = false;  // nothing read since the '+'
    std::uint64_t bits = 0;    // its low nbits (< 16) bits begin the next unit
    int nbits = 0;
    char32_t high = 0;
  };

  static void shift_or_put(state& s, byte c, char*& out) {
    if (c == '+') {
      s.shifted = true;
      s.shift_empty = true;
    } else {
      put(s, c < 0x80 ? c : platform::replacement_character, out);
    }
  }

  static void take_bits(state& s, std::uint32_t value, int count, char*& out) {
    s.bits = (s.bits << count) | value;
    s.nbits += count;
    s.shift_empty = false;
    while (s.nbits >= 16) {
      s.nbits -= 16;
      unit(s, static_cast<char32_t>((s.bits >> s.nbits) & 0xFFFF), out);
    }
  }

  static void unit(state& s, char32_t u, char*& out) {
    if (s.high == 0 && !platform::is_surrogate(u)) {
      if (u < 0x80) {
        *out++ = static_cast<char>(u);
      } else if (u < 0x800) {
        out[0] = static_cast<char>(0xC0 | u >> 6);
        out[1] = static_cast<char>(0x80 | (u & 0x3F));
        out += 2;
      } else {
        out[0] = static_cast<char>(0xE0 | u >> 12);
        out[1] = static_cast<char>(0x80 | (u >> 6 & 0x3F));
        out[2] = static_cast<char>(0x80 | (u & 0x3F));
        out += 3;
      }
      return;
    }
    if (platform::is_high_surrogate(u)) {
      flush(s, out);
      s.high = u;
    } else if (platform::is_low_surrogate(u) && s.high != 0) {
      out += platform::utf8::encode_escaped(platform::from_surrogate_pair(s.high, u), out);
      s.high = 0;
    } else {
      put(s, u, out);
    }
  }

  // A character no waiting high surrogate pairs with: that one is U+FFFD first.
  static void put(state& s, char32_t c, char*& out) {
    flush(s, out);
    if (platform::is_surrogate(c)) c = platform::replacement_character;
    out += platform::utf8::encode_escaped(c, out);
  }

  static void flush(state& s, char*& out) {
    if (s.high == 0) return;
    out += platform::utf8::encode_escaped(platform::replacement_character, out);
    s.high = 0;
  }

  state state_;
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
