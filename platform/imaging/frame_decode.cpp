// One decoded frame: its pixels are decoded when the frame is handed out.
#include "imaging/buffer_source.h"

namespace platform::imaging {
namespace {

class frame_decode final : public buffer_source<IWICBitmapFrameDecode> {
 public:
  frame_decode(pixel_buffer&& pixels, UINT bits) : buffer_source(std::move(pixels), bits) {}
  HRESULT GetThumbnail(IWICBitmapSource** thumbnail) override {
    if (thumbnail == nullptr) return E_INVALIDARG;
    *thumbnail = nullptr;
    return WINCODEC_ERR_CODECNOTHUMBNAIL;
  }
};

}  // namespace

HRESULT create_frame_decode(pixel_buffer&& pixels, IWICBitmapFrameDecode** frame) {
  *frame = nullptr;
  // Codec output is checked before anyone reads it through the frame.
  UINT bits = 0;
  HRESULT hr = format_bits(pixels.format, bits);
  if (FAILED(hr)) return hr;
  if (pixels.width == 0 || pixels.height == 0 || pixels.width > 0x7FFFFFFFu || pixels.height > 0x7FFFFFFFu ||
      pixels.stride < row_bytes(pixels.width, bits) ||
      pixels.pixels.size() < std::uint64_t(pixels.stride) * (pixels.height - 1) + row_bytes(pixels.width, bits))
    return WINCODEC_ERR_BADIMAGE;
  if (!(pixels.dpi_x > 0) || !(pixels.dpi_y > 0)) pixels.dpi_x = pixels.dpi_y = 96.0;
  return com::guarded([&]() -> HRESULT {
    *frame = new frame_decode(std::move(pixels), bits);
    return S_OK;
  });
}

}  // namespace platform::imaging
