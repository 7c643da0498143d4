// A bitmap source over pixels held in memory: the common part of in-memory
// bitmaps and decoded frames. The pixels may be shared with other bitmaps
// made from this source; whoever writes copies them first.
#pragma once

#include <memory>
#include <utility>

#include "imaging/objects.h"

namespace platform::imaging {

template <class I>
class buffer_source : public source_object<I, IPlatformPixelSource> {
 public:
  HRESULT GetSize(UINT* width, UINT* height) override {
    if (width == nullptr || height == nullptr) return E_INVALIDARG;
    *width = buffer_->width;
    *height = buffer_->height;
    return S_OK;
  }
  HRESULT GetPixelFormat(WICPixelFormatGUID* format) override {
    if (format == nullptr) return E_INVALIDARG;
    *format = buffer_->format;
    return S_OK;
  }
  HRESULT GetResolution(double* dpi_x, double* dpi_y) override {
    if (dpi_x == nullptr || dpi_y == nullptr) return E_INVALIDARG;
    *dpi_x = buffer_->dpi_x;
    *dpi_y = buffer_->dpi_y;
    return S_OK;
  }
  HRESULT CopyPalette(IWICPalette* palette) override {
    if (palette == nullptr) return E_INVALIDARG;
    if (buffer_->palette.empty()) return WINCODEC_ERR_PALETTEUNAVAILABLE;
    return palette->InitializeCustom(buffer_->palette.data(), static_cast<UINT>(buffer_->palette.size()));
  }
  HRESULT CopyPixels(const WICRect* rect, UINT stride, UINT buffer_size, BYTE* buffer) override {
    HRESULT hr = readable();
    if (FAILED(hr)) return hr;
    WICRect r;
    hr = check_copy(buffer_->width, buffer_->height, bits_, rect, stride, buffer_size, buffer, r);
    if (hr != S_OK) return SUCCEEDED(hr) ? S_OK : hr;
    copy_rect(view_of(*buffer_), r, bits_, buffer, stride);
    return S_OK;
  }
  HRESULT read_view(pixel_view& view) override {
    HRESULT hr = readable();
    if (SUCCEEDED(hr)) view = view_of(*buffer_);
    return hr;
  }
  HRESULT share_pixels(std::shared_ptr<pixel_buffer>& pixels) override {
    HRESULT hr = readable();
    if (SUCCEEDED(hr)) pixels = buffer_;
    return hr;
  }

 protected:
  // `pixels` must be in a known format with rows of at least row_bytes.
  buffer_source(pixel_buffer&& pixels, UINT bits)
      : buffer_(std::make_shared<pixel_buffer>(std::move(pixels))), bits_(bits) {}
  buffer_source(std::shared_ptr<pixel_buffer> shared, UINT bits) : buffer_(std::move(shared)), bits_(bits) {}
  // Whether the pixels may be read now (a bitmap refuses under a write lock).
  virtual HRESULT readable() { return S_OK; }

  std::shared_ptr<pixel_buffer> buffer_;  // never null
  const UINT bits_;
};

}  // namespace platform::imaging
