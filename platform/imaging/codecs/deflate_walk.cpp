#include "imaging/codecs/deflate_walk.h"

#include <cstring>

namespace platform::imaging::codec_detail {
namespace {

// RFC 1951's limits, as zlib holds a dynamic block to them.
constexpr int k_longest_code = 15;
constexpr int k_most_lengths = 286;  // literal/length codes a block may declare
constexpr int k_most_distances = 30;
constexpr int k_end_of_block = 256;
constexpr int k_first_length = 257;

// Codes of up to k_table_bits bits are looked up in one step, their extra
// bits with them; longer ones and the unused codes of an incomplete code
// are decoded bit by bit.
constexpr int k_table_bits = 11;
constexpr unsigned k_table_mask = (1u << k_table_bits) - 1;

// The base of each length (symbols 257-285) and distance, and the extra
// bits of every symbol of each code; the fixed code's symbols 286, 287
// (lengths) and 30, 31 (distances) mean nothing.
constexpr std::uint16_t k_length_base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint16_t k_distance_base[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                               33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr auto k_literal_extra = [] {
  struct { std::uint8_t bits[288] = {}; } e;
  constexpr std::uint8_t lengths[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  for (int i = 0; i < 29; ++i) e.bits[k_first_length + i] = lengths[i];
  return e;
}();
constexpr std::uint8_t k_distance_extra[32] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6, 6,
                                               7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 0, 0};
// Code-length symbols 16, 17 and 18 repeat a length 3-6, 3-10 and 11-138 times.
constexpr std::uint8_t k_code_length_extra[19] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
// The order in which a dynamic block gives the code-length code's lengths.
constexpr std::uint8_t k_length_order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// zlib takes a complete code; an incomplete one only when it is a single
// code of one bit and does not code code lengths; no code at all only for
// distances (a block of literals), where any distance then is an error.
enum class code_kind { code_lengths, literals, distances };

// A table entry: the symbol, its code's length and the code's length with
// the symbol's extra bits; 0 sends the decoder bit by bit.
constexpr std::uint32_t entry_of(int symbol, int code_bits, int extra_bits) {
  return std::uint32_t(symbol) << 9 | std::uint32_t(code_bits) << 5 | std::uint32_t(code_bits + extra_bits);
}
// Entries below this are literals.
constexpr std::uint32_t k_first_non_literal = entry_of(k_end_of_block, 0, 0);

struct huffman {
  std::uint16_t count[k_longest_code + 1];
  std::uint16_t symbol[288];  // by code length, then value
  const std::uint8_t* extra;  // by symbol
  std::uint32_t table[1 << k_table_bits];
};

bool build(huffman& h, const std::uint8_t* lengths, int n, const std::uint8_t* extra, code_kind kind) {
  std::memset(h.count, 0, sizeof h.count);
  for (int i = 0; i < n; ++i) ++h.count[lengths[i]];
  h.count[0] = 0;
  h.extra = extra;
  int longest = 0;
  for (int len = 1; len <= k_longest_code; ++len)
    if (h.count[len] != 0) longest = len;
  std::memset(h.table, 0, sizeof h.table);
  if (longest == 0) return kind == code_kind::distances;
  int left = 1;
  for (int len = 1; len <= k_longest_code; ++len) {
    left = (left << 1) - h.count[len];
    if (left < 0) return false;  // over-subscribed
  }
  if (left > 0 && (kind == code_kind::code_lengths || longest != 1)) return false;

  std::uint16_t offset[k_longest_code + 2];
  offset[1] = 0;
  for (int len = 1; len <= k_longest_code; ++len) offset[len + 1] = std::uint16_t(offset[len] + h.count[len]);
  for (int i = 0; i < n; ++i)
    if (lengths[i] != 0) h.symbol[offset[lengths[i]]++] = std::uint16_t(i);

  // Canonical codes, first bit first in the stream: the table is indexed
  // by the bits reversed.
  unsigned code = 0;
  int next = 0;
  for (int len = 1; len <= k_table_bits; ++len) {
    for (int k = 0; k < h.count[len]; ++k, ++code, ++next) {
      unsigned reversed = 0;
      for (int b = 0; b < len; ++b) reversed |= ((code >> b) & 1u) << (len - 1 - b);
      const int symbol = h.symbol[next];
      const std::uint32_t entry = entry_of(symbol, len, extra[symbol]);
      for (unsigned at = reversed; at <= k_table_mask; at += 1u << len) h.table[at] = entry;
    }
    code <<= 1;
  }
  return true;
}

// The input as a little-endian bit stream. Reads past the end give zero
// bits; overrun() tells when any of them was used.
class bit_reader {
 public:
  bit_reader(const std::uint8_t* in, std::size_t size, std::size_t at)
      : in_(in), size_(size), word_end_(size >= 8 ? size - 7 : 0), at_(at) {}

  // At least 56 bits in the buffer afterwards.
  void refill() {
    if (at_ < word_end_) {
      std::uint64_t word;
      std::memcpy(&word, in_ + at_, 8);
      bits_ |= word << count_;  // little-endian machines only, as the whole platform layer
      at_ += (63 - count_) >> 3;
      count_ |= 56;
    } else {
      while (count_ <= 56) {
        bits_ |= std::uint64_t(at_ < size_ ? in_[at_] : 0) << count_;
        ++at_;
        count_ += 8;
      }
    }
  }
  std::uint64_t peek() const { return bits_; }
  void drop(unsigned n) {
    bits_ >>= n;
    count_ -= n;
  }
  // n < 32 bits; the buffer must hold them.
  std::uint32_t take(unsigned n) {
    const std::uint32_t v = std::uint32_t(bits_ & ((std::uint64_t{1} << n) - 1));
    drop(n);
    return v;
  }
  bool overrun() const { return at_ * 8 - count_ > size_ * 8; }
  // Drops the bits up to the next byte and returns the byte offset there;
  // the buffer is emptied.
  std::size_t align() {
    const std::size_t byte = at_ - count_ / 8;
    bits_ = 0;
    count_ = 0;
    at_ = byte;
    return byte;
  }
  void seek(std::size_t byte) { at_ = byte; }

 private:
  const std::uint8_t* in_;
  std::size_t size_;
  std::size_t word_end_;  // a whole word can be loaded below this
  std::size_t at_;        // next byte to load
  std::uint64_t bits_ = 0;
  unsigned count_ = 0;
};

// The symbol of `h` whose code starts the buffer, given the table's entry
// for it, and the value of its extra bits; at least 15 bits and the extra
// bits in the buffer. -1 for a code that is none of its codes.
int decode_at(const huffman& h, std::uint32_t entry, bit_reader& r, std::uint32_t* extra) {
  const std::uint64_t bits = r.peek();
  if (entry != 0) {
    const unsigned code_bits = (entry >> 5) & 15, all_bits = entry & 31;
    *extra = std::uint32_t(bits >> code_bits) & ((1u << (all_bits - code_bits)) - 1);
    r.drop(all_bits);
    return int(entry >> 9);
  }
  int code = 0, first = 0, index = 0;
  for (int len = 1; len <= k_longest_code; ++len) {
    code |= int((bits >> (len - 1)) & 1u);
    const int count = h.count[len];
    if (code - count < first) {
      const int symbol = h.symbol[index + (code - first)];
      r.drop(unsigned(len));
      *extra = r.take(h.extra[symbol]);
      return symbol;
    }
    index += count;
    first = (first + count) << 1;
    code <<= 1;
  }
  return -1;
}

int decode(const huffman& h, bit_reader& r, std::uint32_t* extra) {
  return decode_at(h, h.table[r.peek() & k_table_mask], r, extra);
}

// A dynamic block's header: its literal/length and distance codes.
bool read_dynamic_codes(bit_reader& r, huffman& literals, huffman& distances) {
  r.refill();
  const int lengths_count = int(r.take(5)) + k_first_length;
  const int distances_count = int(r.take(5)) + 1;
  const int code_length_count = int(r.take(4)) + 4;
  if (lengths_count > k_most_lengths || distances_count > k_most_distances) return false;
  std::uint8_t lengths[k_most_lengths + k_most_distances] = {};
  for (int i = 0; i < code_length_count; ++i) {
    r.refill();
    lengths[k_length_order[i]] = std::uint8_t(r.take(3));
  }
  huffman& code_lengths = distances;  // free until the distances are read
  if (!build(code_lengths, lengths, 19, k_code_length_extra, code_kind::code_lengths)) return false;

  const int total = lengths_count + distances_count;
  std::memset(lengths, 0, sizeof lengths);
  for (int have = 0; have < total;) {
    r.refill();
    std::uint32_t extra = 0;
    const int symbol = decode(code_lengths, r, &extra);
    if (symbol < 0) return false;
    if (symbol < 16) {
      lengths[have++] = std::uint8_t(symbol);
      continue;
    }
    if (symbol == 16 && have == 0) return false;  // nothing to repeat
    const std::uint8_t value = symbol == 16 ? lengths[have - 1] : 0;
    const int repeat = int(extra) + (symbol == 18 ? 11 : 3);
    if (have + repeat > total) return false;
    std::memset(lengths + have, value, std::size_t(repeat));
    have += repeat;
  }
  if (r.overrun()) return false;
  if (lengths[k_end_of_block] == 0) return false;
  return build(literals, lengths, lengths_count, k_literal_extra.bits, code_kind::literals) &&
         build(distances, lengths + lengths_count, distances_count, k_distance_extra, code_kind::distances);
}

const huffman* fixed_codes(bool distances) {
  static const huffman* const codes = [] {
    static huffman both[2];
    std::uint8_t lengths[288];
    std::memset(lengths, 8, 144);
    std::memset(lengths + 144, 9, 112);
    std::memset(lengths + 256, 7, 24);
    std::memset(lengths + 280, 8, 8);
    build(both[0], lengths, 288, k_literal_extra.bits, code_kind::literals);
    std::memset(lengths, 5, 32);
    build(both[1], lengths, 32, k_distance_extra, code_kind::distances);
    return both;
  }();
  return &codes[distances ? 1 : 0];
}

// The symbols of one block up to its end; `out` counts the bytes they give.
bool walk_codes(bit_reader& r, const huffman& literals, const huffman& distances, std::uint64_t& out,
                std::uint64_t most_out) {
  const auto is_literal = [](std::uint32_t entry) { return entry - 1u < k_first_non_literal - 1u; };
  for (;;) {
    r.refill();
    if (out > most_out) return false;
    // Up to four literals of looked-up codes to a refill (44 of its 56
    // bits): the common case, a lookup and a shift each.
    std::uint32_t entry = literals.table[r.peek() & k_table_mask];
    for (int i = 0; i < 4 && is_literal(entry); ++i) {
      r.drop(entry & 31);
      ++out;
      entry = literals.table[r.peek() & k_table_mask];
    }
    if (is_literal(entry)) continue;

    r.refill();  // keeps the bits `entry` was read from; a length and a distance take at most 48
    std::uint32_t extra = 0;
    const int symbol = decode_at(literals, entry, r, &extra);
    if (symbol < k_end_of_block) {
      if (symbol < 0) return false;
      ++out;
      continue;
    }
    if (symbol == k_end_of_block) return out <= most_out && !r.overrun();
    const int length_code = symbol - k_first_length;
    if (length_code >= 29) return false;
    const std::uint32_t length = k_length_base[length_code] + extra;
    const int distance_code = decode(distances, r, &extra);
    if (distance_code < 0 || distance_code >= 30) return false;
    if (k_distance_base[distance_code] + extra > out) return false;  // before the start of the data
    out += length;  // bits past the input give at most most_out bytes: overrun() is asked at the end
  }
}

}  // namespace

bool deflate_blocks_valid(const std::uint8_t* in, std::size_t size, std::uint64_t most_out) {
  if (size < 2) return false;
  bit_reader r(in, size, 2);
  std::uint64_t out = 0;
  huffman literals, distances;
  for (bool last = false; !last;) {
    r.refill();
    last = r.take(1) != 0;
    const std::uint32_t type = r.take(2);
    if (r.overrun()) return false;
    if (type == 0) {
      const std::size_t at = r.align();
      if (size - at < 4) return false;
      const std::uint32_t length = in[at] | std::uint32_t(in[at + 1]) << 8;
      const std::uint32_t check = in[at + 2] | std::uint32_t(in[at + 3]) << 8;
      if ((length ^ 0xFFFFu) != check || size - at - 4 < length) return false;
      out += length;
      if (out > most_out) return false;
      r.seek(at + 4 + length);
    } else if (type == 1) {
      if (!walk_codes(r, *fixed_codes(false), *fixed_codes(true), out, most_out)) return false;
    } else if (type == 2) {
      if (!read_dynamic_codes(r, literals, distances) || !walk_codes(r, literals, distances, out, most_out))
        return false;
    } else {
      return false;
    }
  }
  return !r.overrun();
}

}  // namespace platform::imaging::codec_detail
