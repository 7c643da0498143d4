// The parts of a file that a decoder's frames take their data from (icon
// entries, TIFF strips and tiles). No writer stores two of them in the same
// bytes; a file that does makes a few bytes cost their decoding once per
// user, so the decoders refuse it.
#pragma once

#include <cstdint>
#include <iterator>
#include <map>

namespace platform::imaging::codec_detail {

class byte_ranges {
 public:
  // Takes [begin, end) unless it shares a byte with a range taken before;
  // false then. An empty range shares nothing.
  bool take(std::uint64_t begin, std::uint64_t end) {
    if (begin >= end) return true;
    const auto next = taken_.lower_bound(begin);
    if (next != taken_.end() && next->first < end) return false;
    if (next != taken_.begin() && std::prev(next)->second > begin) return false;
    taken_.emplace_hint(next, begin, end);
    return true;
  }

 private:
  std::map<std::uint64_t, std::uint64_t> taken_;  // begin -> end, disjoint
};

}  // namespace platform::imaging::codec_detail
