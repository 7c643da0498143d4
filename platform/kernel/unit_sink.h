// Where the code-page conversions put their output: units are counted, or
// stored while room lasts (a size query has no destination).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

template <typename Unit>
class unit_sink {
 public:
  unit_sink(Unit* out, int capacity) : out_(out), capacity_(capacity) {}
  void put(Unit u) {
    if (out_ != nullptr) {
      if (count_ >= capacity_) {
        overflow_ = true;
        return;
      }
      out_[count_] = u;
    }
    ++count_;
  }
  // Puts the n units of a run each unchanged in value (ASCII, widened or
  // narrowed), as put would one by one.
  template <typename From>
  void put_run(const From* run, std::size_t n) {
    if (out_ != nullptr) {
      const long long room = capacity_ - count_;
      if (static_cast<long long>(n) > room) {
        n = static_cast<std::size_t>(room);
        overflow_ = true;
      }
      Unit* __restrict to = out_ + count_;
      const From* __restrict from = run;
      // Whole blocks of a fixed length, which the compiler turns into vector
      // code even where it would not for a loop that needs a tail.
      constexpr std::size_t block = 16;
      std::size_t i = 0;
      for (; n - i >= block; i += block)
        for (std::size_t k = 0; k < block; ++k) to[i + k] = static_cast<Unit>(from[i + k]);
      for (; i < n; ++i) to[i] = static_cast<Unit>(from[i]);
    }
    count_ += static_cast<long long>(n);
  }
  bool overflow() const { return overflow_; }
  long long count() const { return count_; }

 private:
  Unit* out_;
  long long capacity_;
  long long count_ = 0;
  bool overflow_ = false;
};

// The end of the run of units below 0x80 that starts at p, read a 64-bit
// word at a time while one fits.
template <typename From>
const From* ascii_run_end(const From* p, const From* end) {
  constexpr std::uint64_t high_bits = sizeof(From) == 1 ? 0x8080808080808080u : 0xFF80FF80FF80FF80u;
  constexpr std::size_t per_word = 8 / sizeof(From);
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first unit is the word's low end");
  while (static_cast<std::size_t>(end - p) >= per_word) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const std::uint64_t high = word & high_bits;
    // The first unit with a high bit, counted from the low end.
    if (high != 0) return p + static_cast<std::size_t>(__builtin_ctzll(high)) / (8 * sizeof(From));
    p += per_word;
  }
  while (p < end && static_cast<std::uint32_t>(*p) < 0x80) ++p;
  return p;
}

}  // namespace platform
