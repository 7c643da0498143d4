// PNG row filters undone in place, with SSE2 for 3- and 4-byte pixels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::imaging::codec_detail {

// Undoes filter type `filter` (0 None .. 4 Paeth) on `row` (`count` bytes),
// given the previous row already unfiltered (zeros above the first row) and
// `bpp` bytes per pixel (1 for packed pixels). False for an unknown type.
bool unfilter_row(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t count,
                  std::size_t bpp);

}  // namespace platform::imaging::codec_detail
