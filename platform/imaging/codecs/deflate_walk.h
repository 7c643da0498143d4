// A walk over a zlib stream's deflate blocks that decodes every code but
// writes nothing, holding each to zlib's rules. libdeflate takes some
// streams zlib refuses (more than 286 literal/length or 30 distance codes,
// a repeated code length past the declared codes, the reserved symbols of
// the fixed code, incomplete codes zlib does not allow); the PNG fast path
// hands libdeflate only streams this walk passes, so that it never accepts
// a file libpng rejects.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::imaging::codec_detail {

// True when every block of the zlib stream `in` (its two-byte header
// included, already checked by the caller) is one zlib reads without
// error, the blocks end with the last one within the input and together
// give at most `most_out` bytes. The Adler-32 and the exact sizes are left
// to the inflater that follows.
bool deflate_blocks_valid(const std::uint8_t* in, std::size_t size, std::uint64_t most_out);

}  // namespace platform::imaging::codec_detail
