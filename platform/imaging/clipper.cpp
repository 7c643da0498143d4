// IWICBitmapClipper: a rectangle of a source, read through the source.
#include <mutex>

#include "imaging/objects.h"

namespace platform::imaging {
namespace {

// Takes its source once. Reads then go through that source, with coordinates shifted by the clip's
// origin.
class clipper final : public wrapping_source<IWICBitmapClipper> {
 public:
  HRESULT Initialize(IWICBitmapSource* source, const WICRect* rect) override {
    if (source == nullptr || rect == nullptr) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(mutex_);
    // A second Initialize is refused, so the source and rect never change once set.
    if (source_) return WINCODEC_ERR_WRONGSTATE;
    UINT width = 0, height = 0;
    HRESULT hr = source->GetSize(&width, &height);
    if (FAILED(hr)) return hr;
    // The rect must lie inside the source and must not be empty.
    if (!rect_inside(*rect, width, height) || rect->Width == 0 || rect->Height == 0) return E_INVALIDARG;
    GUID format;
    hr = source->GetPixelFormat(&format);
    if (FAILED(hr)) return hr;
    // bits_ is kept for checking copy requests against the clip's own size.
    hr = format_bits(format, bits_);
    if (FAILED(hr)) return hr;
    rect_ = *rect;
    source_ = ref<IWICBitmapSource>::borrow(source);
    return S_OK;
  }

  HRESULT GetSize(UINT* width, UINT* height) override {
    if (width == nullptr || height == nullptr) return E_INVALIDARG;
    if (!source()) return WINCODEC_ERR_NOTINITIALIZED;
    *width = UINT(rect_.Width);
    *height = UINT(rect_.Height);
    return S_OK;
  }
  HRESULT GetPixelFormat(WICPixelFormatGUID* format) override {
    IWICBitmapSource* s = source();
    // The clip has the source's own pixel format and palette.
    return s ? s->GetPixelFormat(format) : WINCODEC_ERR_NOTINITIALIZED;
  }
  HRESULT CopyPalette(IWICPalette* palette) override {
    IWICBitmapSource* s = source();
    return s ? s->CopyPalette(palette) : WINCODEC_ERR_NOTINITIALIZED;
  }
  HRESULT CopyPixels(const WICRect* rect, UINT stride, UINT buffer_size, BYTE* buffer) override {
    IWICBitmapSource* s = source();
    if (!s) return WINCODEC_ERR_NOTINITIALIZED;
    WICRect r;
    // The request is checked against the clip's size, so it cannot reach outside the clip.
    // Example: a clip at (10,5) sized 20x8 turns request (2,3,4,2) into (12,8,4,2) in the source.
    HRESULT hr = check_copy(UINT(rect_.Width), UINT(rect_.Height), bits_, rect, stride, buffer_size, buffer, r);
    // A success other than S_OK from check_copy ends the call with S_OK and nothing copied.
    if (hr != S_OK) return SUCCEEDED(hr) ? S_OK : hr;
    r.X += rect_.X;
    r.Y += rect_.Y;
    return s->CopyPixels(&r, stride, buffer_size, buffer);
  }

 private:
  WICRect rect_{};
  UINT bits_ = 0;
};

}  // namespace

HRESULT create_clipper(IWICBitmapClipper** out) { return make_object<clipper>(out); }

}  // namespace platform::imaging
