// IWICBitmapScaler: every mode scales with the high-quality cubic filter.
#include <mutex>

#include "imaging/objects.h"
#include "imaging/pixels/convert.h"
#include "imaging/pixels/scale.h"

namespace platform::imaging {
namespace {

class scaler final : public wrapping_source<IWICBitmapScaler> {
 public:
  HRESULT Initialize(IWICBitmapSource* source, UINT width, UINT height, WICBitmapInterpolationMode mode) override {
    if (source == nullptr || width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu ||
        unsigned(mode) > WICBitmapInterpolationModeHighQualityCubic)
      return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(mutex_);
    if (source_) return WINCODEC_ERR_WRONGSTATE;
    return com::guarded([&]() -> HRESULT {
      GUID from;
      HRESULT hr = source->GetPixelFormat(&from);
      if (FAILED(hr)) return hr;
      UINT bits = 0;
      hr = format_bits(from, bits);
      if (FAILED(hr)) return hr;
      const GUID to = scaled_format(from);
      if (to != from && !can_convert(from, to)) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
      hr = format_bits(to, bits_);
      if (FAILED(hr)) return hr;
      to_ = to;
      width_ = width;
      height_ = height;
      source_ = ref<IWICBitmapSource>::borrow(source);
      return S_OK;
    });
  }

  HRESULT GetSize(UINT* width, UINT* height) override {
    if (width == nullptr || height == nullptr) return E_INVALIDARG;
    if (!source()) return WINCODEC_ERR_NOTINITIALIZED;
    *width = width_;
    *height = height_;
    return S_OK;
  }
  HRESULT GetPixelFormat(WICPixelFormatGUID* format) override {
    if (format == nullptr) return E_INVALIDARG;
    if (!source()) return WINCODEC_ERR_NOTINITIALIZED;
    *format = to_;
    return S_OK;
  }
  HRESULT CopyPalette(IWICPalette* palette) override {
    if (palette == nullptr) return E_INVALIDARG;
    if (!source()) return WINCODEC_ERR_NOTINITIALIZED;
    return WINCODEC_ERR_PALETTEUNAVAILABLE;
  }

  HRESULT CopyPixels(const WICRect* rect, UINT stride, UINT buffer_size, BYTE* buffer) override {
    IWICBitmapSource* s = source();
    if (!s) return WINCODEC_ERR_NOTINITIALIZED;
    return com::guarded([&]() -> HRESULT {
      WICRect r;
      HRESULT hr = check_copy(width_, height_, bits_, rect, stride, buffer_size, buffer, r);
      if (hr != S_OK) return SUCCEEDED(hr) ? S_OK : hr;

      pixel_buffer pulled;
      pixel_view view;
      hr = view_source(s, pulled, view);
      if (FAILED(hr)) return hr;
      pixel_buffer converted;
      if (view.format != to_) {
        hr = make_buffer(view.width, view.height, to_, converted);
        if (FAILED(hr)) return hr;
        hr = convert_pixels(view, WICRect{0, 0, INT(view.width), INT(view.height)}, to_,
                            converted.pixels.data(), converted.stride, converted.pixels.size());
        if (FAILED(hr)) return hr;
        pulled = pixel_buffer{};
        view = view_of(converted);
      }
      if (UINT(r.Width) == width_ && UINT(r.Height) == height_)
        return scale_hq_cubic(view, width_, height_, buffer, stride);
      // A part of the output: scale the whole, then cut the part out.
      pixel_buffer scaled;
      hr = make_buffer(width_, height_, to_, scaled);
      if (FAILED(hr)) return hr;
      hr = scale_hq_cubic(view, width_, height_, scaled.pixels.data(), scaled.stride);
      if (FAILED(hr)) return hr;
      copy_rect(view_of(scaled), r, bits_, buffer, stride);
      return S_OK;
    });
  }

 private:
  GUID to_ = GUID_WICPixelFormatDontCare;
  UINT width_ = 0, height_ = 0, bits_ = 0;
};

}  // namespace

HRESULT create_scaler(IWICBitmapScaler** out) { return make_object<scaler>(out); }

}  // namespace platform::imaging
