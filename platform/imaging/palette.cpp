// Palettes of indexed images: up to 256 colors 0xAARRGGBB.
#include <mutex>
#include <vector>

#include "imaging/objects.h"

namespace platform::imaging {
namespace {

class palette final : public com::unknown_impl<IWICPalette> {
 public:
  // Builds the copy before taking the lock, so a failed allocation leaves the old colors in place.
  // A null pointer is accepted only with a count of 0, which empties the palette.
  HRESULT InitializeCustom(WICColor* colors, UINT count) override {
    if (count > 256 || (colors == nullptr && count != 0)) return E_INVALIDARG;
    return com::guarded([&]() -> HRESULT {
      std::vector<WICColor> copy(colors, colors + count);
      std::lock_guard<std::mutex> hold(mutex_);
      colors_ = std::move(copy);
      return S_OK;
    });
  }
  HRESULT GetColorCount(UINT* count) override {
    if (count == nullptr) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(mutex_);
    *count = static_cast<UINT>(colors_.size());
    return S_OK;
  }
  // Copies the smaller of `count` and the palette size and reports that number in `actual`. For
  // example, count 256 on a 16-color palette copies 16 and sets actual to 16; count 0 with null
  // colors just sets actual to 0.
  HRESULT GetColors(UINT count, WICColor* colors, UINT* actual) override {
    if (actual == nullptr || (colors == nullptr && count != 0)) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(mutex_);
    UINT n = count < colors_.size() ? count : static_cast<UINT>(colors_.size());
    for (UINT i = 0; i < n; ++i) colors[i] = colors_[i];
    *actual = n;
    return S_OK;
  }
  // TRUE when any color's top byte (alpha) is below 0xFF. An empty palette answers FALSE.
  HRESULT HasAlpha(BOOL* has_alpha) override {
    if (has_alpha == nullptr) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(mutex_);
    *has_alpha = FALSE;
    for (WICColor c : colors_)
      if ((c >> 24) != 0xFF) *has_alpha = TRUE;
    return S_OK;
  }

 private:
  std::mutex mutex_;
  std::vector<WICColor> colors_;
};

}  // namespace

HRESULT create_palette(IWICPalette** out) { return make_object<palette>(out); }

}  // namespace platform::imaging
