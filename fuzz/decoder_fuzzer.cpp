// One decoder, opened directly (no sniffing), every frame decoded.
// FUZZ_DECODER names the registration, e.g. jpeg_decoder.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzz::max_input) return 0;
  fuzz::decode_with(platform::imaging::FUZZ_DECODER, data, size, [](const platform::imaging::pixel_buffer&) {});
  return 0;
}
