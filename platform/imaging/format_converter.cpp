// IWICFormatConverter: converts a source's pixels to another format when
// they are copied out.
#include <mutex>

#include "imaging/objects.h"
#include "imaging/pixels/convert.h"
#include "imaging/pixels/pixel_formats.h"

namespace platform::imaging {
namespace {

// Both formats must be known to format_bits (bits only serves as scratch here); identical formats
// always qualify, and others need can_convert.
bool convertible(const GUID& from, const GUID& to) {
  UINT bits = 0;
  if (FAILED(format_bits(from, bits)) || FAILED(format_bits(to, bits))) return false;
  return from == to || can_convert(from, to);
}

class format_converter final : public wrapping_source<IWICFormatConverter> {
 public:
  HRESULT Initialize(IWICBitmapSource* source, REFWICPixelFormatGUID dst_format, WICBitmapDitherType dither,
                     IWICPalette* palette, double alpha_threshold_percent,
                     WICBitmapPaletteType palette_type) override {
    if (source == nullptr) return E_INVALIDARG;
    // The negated comparison also rejects a NaN threshold.
    if (unsigned(dither) > WICBitmapDitherTypeErrorDiffusion ||
        unsigned(palette_type) > WICBitmapPaletteTypeFixedGray256 || !(alpha_threshold_percent >= 0) ||
        alpha_threshold_percent > 100)
      return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(mutex_);
    // The lock is taken before the check, so two racing Initialize calls cannot both succeed.
    if (source_) return WINCODEC_ERR_WRONGSTATE;
    return com::guarded([&]() -> HRESULT {
      GUID from;
      HRESULT hr = source->GetPixelFormat(&from);
      if (FAILED(hr)) return hr;
      if (!convertible(from, dst_format)) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
      if (palette != nullptr) {
        // A caller's palette is kept for CopyPalette.
        hr = palette_colors(palette, palette_);
        if (FAILED(hr)) return hr;
      }
      // The result is not checked because convertible has already confirmed that dst_format is
      // known.
      format_bits(dst_format, bits_);
      from_ = from;
      to_ = dst_format;
      // source_ is set last, so a failed Initialize leaves the converter uninitialized and
      // retryable.
      source_ = ref<IWICBitmapSource>::borrow(source);
      return S_OK;
    });
  }

  HRESULT CanConvert(REFWICPixelFormatGUID src_format, REFWICPixelFormatGUID dst_format,
                     BOOL* can) override {
    if (can == nullptr) return E_INVALIDARG;
    *can = convertible(src_format, dst_format) ? TRUE : FALSE;
    return S_OK;
  }

  HRESULT GetSize(UINT* width, UINT* height) override {
    IWICBitmapSource* s = source();
    return s ? s->GetSize(width, height) : WINCODEC_ERR_NOTINITIALIZED;
  }
  HRESULT GetPixelFormat(WICPixelFormatGUID* format) override {
    if (format == nullptr) return E_INVALIDARG;
    if (!source()) return WINCODEC_ERR_NOTINITIALIZED;
    *format = to_;
    return S_OK;
  }
  HRESULT CopyPalette(IWICPalette* palette) override {
    if (palette == nullptr) return E_INVALIDARG;
    IWICBitmapSource* s = source();
    if (!s) return WINCODEC_ERR_NOTINITIALIZED;
    // Only an indexed target has a palette: the caller's palette first, then the source's when
    // nothing is converted, otherwise none.
    if (!is_indexed_format(to_)) return WINCODEC_ERR_PALETTEUNAVAILABLE;
    if (!palette_.empty()) return palette->InitializeCustom(palette_.data(), UINT(palette_.size()));
    if (from_ == to_) return s->CopyPalette(palette);
    return WINCODEC_ERR_PALETTEUNAVAILABLE;
  }

  HRESULT CopyPixels(const WICRect* rect, UINT stride, UINT buffer_size, BYTE* buffer) override {
    IWICBitmapSource* s = source();
    if (!s) return WINCODEC_ERR_NOTINITIALIZED;
    // When nothing is converted, the source validates and fills the buffer itself.
    if (from_ == to_) return s->CopyPixels(rect, stride, buffer_size, buffer);
    return com::guarded([&]() -> HRESULT {
      UINT width = 0, height = 0;
      HRESULT hr = s->GetSize(&width, &height);
      if (FAILED(hr)) return hr;
      WICRect r;
      hr = check_copy(width, height, bits_, rect, stride, buffer_size, buffer, r);
      // Any success other than S_OK ends the copy as S_OK without writing pixels.
      if (hr != S_OK) return SUCCEEDED(hr) ? S_OK : hr;

      // A source that lends its memory is converted in one pass.
      ref<IPlatformPixelSource> lender;
      // A source lending its memory through IPlatformPixelSource is converted straight from its
      // view.
      if (SUCCEEDED(s->QueryInterface(IID_IPlatformPixelSource, reinterpret_cast<void**>(lender.put())))) {
        pixel_view view;
        hr = lender->read_view(view);
        if (FAILED(hr)) return hr;
        return convert_pixels(view, r, to_, buffer, stride, buffer_size);
      }
      // Others are pulled a strip of rows at a time.
      return convert_in_strips(s, from_, r, to_, buffer, stride, buffer_size);
    });
  }

 private:
  GUID from_ = GUID_WICPixelFormatDontCare;
  GUID to_ = GUID_WICPixelFormatDontCare;
  UINT bits_ = 0;
  std::vector<WICColor> palette_;
};

}  // namespace

HRESULT create_format_converter(IWICFormatConverter** out) { return make_object<format_converter>(out); }

}  // namespace platform::imaging
