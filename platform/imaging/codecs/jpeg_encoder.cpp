// Placeholder until the jpeg encoder lands.
#include "imaging/codecs/codec.h"

namespace platform::imaging {
namespace {
GUID nearest(const GUID&) { return GUID_WICPixelFormat24bppBGR; }
HRESULT encode(const pixel_view&, const encode_options&, byte_vector&) {
  return WINCODEC_ERR_COMPONENTNOTFOUND;
}
}  // namespace
const encoder_registration jpeg_encoder{&GUID_ContainerFormatJpeg, nearest, encode};
}  // namespace platform::imaging
