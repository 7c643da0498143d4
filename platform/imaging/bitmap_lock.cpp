// A lock on a rectangle of an in-memory bitmap: direct access to its bytes
// until the lock is released.
#include "imaging/bitmap.h"

namespace platform::imaging {
namespace {

// Holds the bitmap and the buffer that acquire returned. The reader or writer slot is given back
// only when this object is destroyed.
class bitmap_lock final : public com::unknown_impl<IWICBitmapLock> {
 public:
  bitmap_lock(memory_bitmap* bitmap, std::shared_ptr<pixel_buffer> pixels, const WICRect& r, DWORD flags)
      : bitmap_(ref<memory_bitmap>::borrow(bitmap)), pixels_(std::move(pixels)), rect_(r), flags_(flags) {}

  HRESULT GetSize(UINT* width, UINT* height) override {
    if (width == nullptr || height == nullptr) return E_INVALIDARG;
    *width = UINT(rect_.Width);
    *height = UINT(rect_.Height);
    return S_OK;
  }
  HRESULT GetStride(UINT* stride) override {
    if (stride == nullptr) return E_INVALIDARG;
    *stride = static_cast<UINT>(pixels_->stride);
    return S_OK;
  }
  // Example: at 32 bits with stride 40 and rect X=2, Y=1, W=3, H=2, the pointer lands at byte 48
  // and the size is 40 + 12 = 52. The last row ends at its last pixel, not at the stride.
  HRESULT GetDataPointer(UINT* buffer_size, WICInProcPointer* data) override {
    if (buffer_size == nullptr || data == nullptr) return E_INVALIDARG;
    pixel_buffer& b = *pixels_;
    const UINT bits = bitmap_->bits();
    *data = b.pixels.data() + std::size_t(rect_.Y) * b.stride + std::size_t(rect_.X) * bits / 8;
    *buffer_size = static_cast<UINT>(std::uint64_t(b.stride) * UINT(rect_.Height - 1) +
                                     row_bytes(UINT(rect_.Width), bits));
    return S_OK;
  }
  HRESULT GetPixelFormat(WICPixelFormatGUID* format) override {
    if (format == nullptr) return E_INVALIDARG;
    *format = pixels_->format;
    return S_OK;
  }

 private:
  ~bitmap_lock() override { bitmap_->release(flags_); }

  ref<memory_bitmap> bitmap_;
  std::shared_ptr<pixel_buffer> pixels_;
  const WICRect rect_;
  const DWORD flags_;
};

}  // namespace

// If making the lock object throws, the slot that acquire took is given back before the exception
// goes on.
HRESULT create_bitmap_lock(memory_bitmap* bitmap, const WICRect& r, DWORD flags, IWICBitmapLock** lock) {
  std::shared_ptr<pixel_buffer> pixels;
  HRESULT hr = bitmap->acquire(flags, pixels);
  if (FAILED(hr)) return hr;
  return com::guarded([&]() -> HRESULT {
    try {
      *lock = new bitmap_lock(bitmap, std::move(pixels), r, flags);
    } catch (...) {
      bitmap->release(flags);
      throw;
    }
    return S_OK;
  });
}

}  // namespace platform::imaging
