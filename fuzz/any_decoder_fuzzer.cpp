// The decoder front door: the first registration whose sniff accepts the
// bytes opens them, as the factory does; every frame is decoded and
// converted to 32bppBGRA, the format the program works in.
#include <vector>

#include "fuzz_support.h"
#include "imaging/pixels/convert.h"

namespace {
constexpr std::uint64_t max_convert_pixels = 1 << 22;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::imaging;
  if (size > fuzz::max_input) return 0;
  for (const auto& reg : decoder_registry()) {
    if (!reg.sniff(data, size)) continue;
    fuzz::decode_with(reg, data, size, [](const pixel_buffer& frame) {
      if (std::uint64_t{frame.width} * frame.height > max_convert_pixels) return;
      fuzz::require(can_convert(frame.format, GUID_WICPixelFormat32bppBGRA));
      std::vector<std::uint8_t> bgra(std::size_t{4} * frame.width * frame.height);
      const WICRect all{0, 0, INT(frame.width), INT(frame.height)};
      fuzz::require(convert_pixels(view_of(frame), all, GUID_WICPixelFormat32bppBGRA, bgra.data(),
                                   std::size_t{4} * frame.width, bgra.size()) == S_OK);
    });
    break;
  }
  return 0;
}
