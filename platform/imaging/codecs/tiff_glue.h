// libtiff on memory, shared by the TIFF decoder and encoder.
#pragma once

#include <cstdint>
#include <memory>

#include <tiffio.h>

#include "imaging/codecs/codec.h"

namespace platform::imaging::codec_detail {

// A TIFF file in memory: read from data/size, or, when `out` is set,
// written into (and read back from) `out`.
struct tiff_memory {
  const std::uint8_t* data = nullptr;
  std::uint64_t size = 0;
  byte_vector* out = nullptr;
  std::uint64_t pos = 0;
  int errors = 0;  // libtiff errors since the counter was last cleared
  bool out_of_memory = false;
  // Read in place of the file's first head_size bytes (a header naming
  // another directory first).
  const std::uint8_t* head = nullptr;
  std::size_t head_size = 0;
};

struct tiff_closer {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using tiff_ptr = std::unique_ptr<TIFF, tiff_closer>;

// Opens `file` in `mode` with libtiff's messages counted in file.errors, not
// printed; max_alloc > 0 bounds any one of libtiff's allocations. Null when
// libtiff refuses, with file.out_of_memory set when memory ran out.
tiff_ptr open_tiff(tiff_memory& file, const char* mode, tmsize_t max_alloc);

}  // namespace platform::imaging::codec_detail
