// Placeholder until the jpeg decoder lands: recognises nothing.
#include "imaging/codecs/codec.h"

namespace platform::imaging {
namespace {
bool sniff(const std::uint8_t*, std::size_t) { return false; }
HRESULT open(std::shared_ptr<const byte_vector>, std::unique_ptr<image_decoder>&) {
  return WINCODEC_ERR_COMPONENTNOTFOUND;
}
}  // namespace
const decoder_registration jpeg_decoder{&GUID_ContainerFormatJpeg, sniff, open};
}  // namespace platform::imaging
