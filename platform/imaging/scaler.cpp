// IWICBitmapScaler: every mode scales with the high-quality cubic filter.
// Scalers copied to bitmaps together share the passes over their source.
#include <algorithm>
#include <mutex>
#include <vector>

#include "imaging/objects.h"
#include "imaging/pixels/convert.h"
#include "imaging/pixels/scale.h"

namespace platform::imaging {
namespace {

// Scales its source to a fixed size in the format that scaled_format picks for the source's
// format, and offers no palette. Until Initialize succeeds, GetSize, GetPixelFormat, CopyPalette
// and CopyPixels answer NOTINITIALIZED.
class scaler final : public wrapping_source<IWICBitmapScaler> {
 public:
  // Checks that mode is a known mode but does not store it, because CopyPixels always calls the
  // same cubic scale. Sizes above 0x7FFFFFFF are refused so they fit WICRect's INT fields. A
  // second Initialize answers WRONGSTATE.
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
      // Only checks that the source format has a known bit depth; bits is not used afterwards.
      hr = format_bits(from, bits);
      if (FAILED(hr)) return hr;
      const GUID to = scaled_format(from);
      if (to != from && !can_convert(from, to)) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
      hr = format_bits(to, bits_);
      if (FAILED(hr)) return hr;
      to_ = to;
      width_ = width;
      height_ = height;
      // Set last, after every check has passed, so a failed Initialize leaves source_ empty and
      // the call may be repeated.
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

  // The whole result from `view`, which must be the source's pixels in the
  // result's format: a target of a scale of several sizes at once.
  bool shares_view(pixel_view& view) {
    // Qualifies only when the source lends its pixels through IPlatformPixelSource and they are
    // already in the working format, so no conversion is needed before the scale.
    IWICBitmapSource* s = source();
    if (!s) return false;
    ref<IPlatformPixelSource> lender;
    if (FAILED(s->QueryInterface(IID_IPlatformPixelSource, reinterpret_cast<void**>(lender.put()))) ||
        FAILED(lender->read_view(view)))
      return false;
    return view.format == to_;
  }
  UINT width() const { return width_; }
  UINT height() const { return height_; }

  HRESULT CopyPixels(const WICRect* rect, UINT stride, UINT buffer_size, BYTE* buffer) override {
    IWICBitmapSource* s = source();
    if (!s) return WINCODEC_ERR_NOTINITIALIZED;
    return com::guarded([&]() -> HRESULT {
      WICRect r;
      HRESULT hr = check_copy(width_, height_, bits_, rect, stride, buffer_size, buffer, r);
      // check_copy answers S_FALSE for an empty rectangle; that case copies nothing and succeeds.
      if (hr != S_OK) return SUCCEEDED(hr) ? S_OK : hr;

      pixel_buffer pulled;
      pixel_view view;
      // Borrows the source's pixels or copies all of them into pulled. The whole source is read
      // even when only part of the output is asked for.
      hr = view_source(s, pulled, view);
      if (FAILED(hr)) return hr;
      pixel_buffer converted;
      if (view.format != to_) {
        hr = make_buffer(view.width, view.height, to_, converted);
        if (FAILED(hr)) return hr;
        hr = convert_pixels(view, WICRect{0, 0, INT(view.width), INT(view.height)}, to_,
                            converted.pixels.data(), converted.stride, converted.pixels.size());
        if (FAILED(hr)) return hr;
        // Drops the pulled copy once it has been converted, so only one full-size source copy is
        // held during the scale.
        pulled = pixel_buffer{};
        view = view_of(converted);
      }
      // A full-size request is scaled straight into the caller's buffer with the caller's stride.
      if (UINT(r.Width) == width_ && UINT(r.Height) == height_)
        return scale_hq_cubic(view, width_, height_, buffer, stride);
      // A part of the output: scale the whole, then cut the part out.
      pixel_buffer scaled;
      hr = make_buffer(width_, height_, to_, scaled);
      if (FAILED(hr)) return hr;
      hr = scale_hq_cubic(view, width_, height_, scaled.pixels.data(), scaled.stride);
      if (FAILED(hr)) return hr;
      // For example, a 10x10 scaler asked for {2,3,4,4} scales all 100 pixels, then copies columns
      // 2..5 of rows 3..6.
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

namespace {

// Scalers of this layer over the same pixels, to be filled in one call.
struct same_source {
  pixel_view view;
  // The scalers whose lent view matches this one, as indexes in the order they were met.
  std::vector<std::size_t> members;  // indexes into the caller's arrays
};

// Requires the same memory and the same layout, so two sources holding separate copies of equal
// pixels form separate groups.
bool same_pixels(const pixel_view& a, const pixel_view& b) {
  return a.pixels == b.pixels && a.width == b.width && a.height == b.height && a.stride == b.stride &&
         a.format == b.format;
}

}  // namespace

}  // namespace platform::imaging

namespace platform {

// Scalers of this layer whose sources lend identical pixels are grouped, and each group is filled
// by one scale_hq_cubic_many call. Every other scaler is copied through create_bitmap_from_source.
// Any failure, including a null scaler, releases the bitmaps already made and leaves every entry
// null.
HRESULT create_scaled_bitmaps(UINT count, IWICBitmapScaler* const* scalers, IWICBitmap** bitmaps) {
  using namespace platform::imaging;
  if (count != 0 && (scalers == nullptr || bitmaps == nullptr)) return E_INVALIDARG;
  // Cleared first so release_all can tell bitmaps that were made from entries that were never set.
  for (UINT i = 0; i < count; ++i) bitmaps[i] = nullptr;
  const auto release_all = [&] {
    for (UINT i = 0; i < count; ++i)
      if (bitmaps[i] != nullptr) {
        bitmaps[i]->Release();
        bitmaps[i] = nullptr;
      }
  };
  const HRESULT hr = com::guarded([&]() -> HRESULT {
    std::vector<same_source> groups;
    for (UINT i = 0; i < count; ++i) {
      if (scalers[i] == nullptr) return E_INVALIDARG;
      // An uninitialized scaler of this layer fails shares_view and also takes the plain copy
      // path.
      auto* own = dynamic_cast<scaler*>(scalers[i]);
      pixel_view view;
      if (own == nullptr || !own->shares_view(view)) {
        // Any other source is copied on its own.
        const HRESULT made = create_bitmap_from_source(scalers[i], &bitmaps[i]);
        if (FAILED(made)) return made;
        continue;
      }
      auto g = std::find_if(groups.begin(), groups.end(),
                            [&](const same_source& s) { return same_pixels(s.view, view); });
      if (g == groups.end()) g = groups.insert(groups.end(), same_source{view, {}});
      g->members.push_back(i);
    }
    for (const same_source& g : groups) {
      // Each member gets its own buffer at its own size in the group's format, and a single pass
      // over the shared source fills them all.
      std::vector<pixel_buffer> pixels(g.members.size());
      std::vector<scale_target> targets;
      for (std::size_t k = 0; k < g.members.size(); ++k) {
        auto* own = dynamic_cast<scaler*>(scalers[g.members[k]]);
        HRESULT made = make_buffer(own->width(), own->height(), g.view.format, pixels[k]);
        if (FAILED(made)) return made;
        targets.push_back(scale_target{own->width(), own->height(), pixels[k].pixels.data(), pixels[k].stride});
      }
      HRESULT made = scale_hq_cubic_many(g.view, targets.data(), targets.size());
      if (FAILED(made)) return made;
      for (std::size_t k = 0; k < g.members.size(); ++k) {
        const std::size_t i = g.members[k];
        // The buffer is moved into the bitmap, not copied again.
        made = create_bitmap_from_pulled(scalers[i], std::move(pixels[k]), &bitmaps[i]);
        if (FAILED(made)) return made;
      }
    }
    return S_OK;
  });
  if (FAILED(hr)) release_all();
  return hr;
}

}  // namespace platform
