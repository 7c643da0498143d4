// Undoing the row filters of a whole image, on several cores for big ones:
// each row is undone span by span a little behind the row above it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform::imaging::codec_detail {

// `filtered` holds `height` rows of a filter byte and `row_bytes` bytes.
// Calls `emit(y, row)` once for every row with its undone bytes (valid only
// during the call), from any of up to `threads` threads, in no set order;
// when it is called, every row up to y has been read from `filtered`, so it
// may overwrite those bytes. False for an unknown filter type, after which
// some rows may not have been emitted.
bool unfilter_rows(const std::uint8_t* filtered, std::size_t row_bytes, std::size_t bpp, std::uint32_t height,
                   std::uint32_t threads, const std::function<void(std::uint32_t, const std::uint8_t*)>& emit);

}  // namespace platform::imaging::codec_detail
