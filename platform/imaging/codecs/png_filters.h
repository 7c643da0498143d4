// PNG row filters: applied for the encoder, undone in place for the decoder
// (with SSE2 for 3- and 4-byte pixels).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::imaging::codec_detail {

// Undoes filter type `filter` (0 None .. 4 Paeth) on `row` (`count` bytes),
// given the previous row already unfiltered (zeros above the first row) and
// `bpp` bytes per pixel (1 for packed pixels). False for an unknown type.
bool unfilter_row(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t count,
                  std::size_t bpp);

// The same for bytes [begin, end) of the row, the bytes before `begin`
// already undone: a row can be undone span by span as the row above is.
bool unfilter_span(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t begin,
                   std::size_t end, std::size_t bpp);

// Filters `row` with type `filter` (0..4) into `out`, given the previous
// row (zeros above the first).
void filter_row(std::uint8_t filter, const std::uint8_t* row, const std::uint8_t* prev, std::size_t count,
                std::size_t bpp, std::uint8_t* out);

}  // namespace platform::imaging::codec_detail
