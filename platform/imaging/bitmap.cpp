// In-memory bitmaps: created empty, copied from a source, or from memory.
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "imaging/bitmap.h"

namespace platform::imaging {

// With no rect the lock covers the whole bitmap. Zero flags, unknown flag bits, an empty rect or
// one outside the bitmap are refused before any lock is taken.
HRESULT memory_bitmap::Lock(const WICRect* rect, DWORD flags, IWICBitmapLock** lock) {
  if (lock == nullptr) return E_INVALIDARG;
  *lock = nullptr;
  if (flags == 0 || (flags & ~DWORD(WICBitmapLockRead | WICBitmapLockWrite)) != 0) return E_INVALIDARG;
  WICRect r{0, 0, INT(buffer_->width), INT(buffer_->height)};
  if (rect != nullptr) r = *rect;
  if (!rect_inside(r, buffer_->width, buffer_->height) || r.Width == 0 || r.Height == 0)
    return E_INVALIDARG;
  // The data pointer must fall on a byte.
  if ((std::uint64_t(r.X) * bits_) % 8 != 0) return E_INVALIDARG;
  // Example of the byte check above: at 4 bits per pixel, X = 3 gives 12 bits and is refused,
  // while X = 2 gives 8 and passes.
  return create_bitmap_lock(this, r, flags, lock);
}

// The palette's colours are read before the mutex is taken. An empty palette is refused and leaves
// the bitmap unchanged. make_own runs before the write, so a bitmap that shares these pixels keeps
// its old palette.
HRESULT memory_bitmap::SetPalette(IWICPalette* palette) {
  if (palette == nullptr) return E_INVALIDARG;
  return com::guarded([&]() -> HRESULT {
    std::vector<WICColor> colors;
    HRESULT hr = palette_colors(palette, colors);
    if (FAILED(hr)) return hr;
    if (colors.empty()) return WINCODEC_ERR_PALETTEUNAVAILABLE;
    std::lock_guard<std::mutex> hold(mutex_);
    make_own();
    buffer_->palette = std::move(colors);
    return S_OK;
  });
}

HRESULT memory_bitmap::SetResolution(double dpi_x, double dpi_y) {
  // Written as !(x > 0) so that NaN fails along with zero and negatives; infinities are refused
  // too.
  if (!(dpi_x > 0) || !(dpi_y > 0) || !std::isfinite(dpi_x) || !std::isfinite(dpi_y)) return E_INVALIDARG;
  return com::guarded([&]() -> HRESULT {
    std::lock_guard<std::mutex> hold(mutex_);
    make_own();
    buffer_->dpi_x = dpi_x;
    buffer_->dpi_y = dpi_y;
    return S_OK;
  });
}

// Example: with two read locks and no writer, this bitmap expects a use count of 3. A count of 4
// means another bitmap shares the buffer, so pixels, palette and resolution move to a fresh copy.
// The old buffer lives on for its other holders.
void memory_bitmap::make_own() {
  // References beyond this bitmap's and its own locks' belong to others.
  const long mine = 1 + long(readers_) + (writer_ ? 1 : 0);
  if (buffer_.use_count() <= mine) {
    // use_count is read without ordering, so this fence keeps the writes that follow from moving
    // ahead of that read.
    std::atomic_thread_fence(std::memory_order_acquire);
    return;
  }
  // If copy_of throws, buffer_ is left as it was.
  buffer_ = std::make_shared<pixel_buffer>(copy_of(*buffer_));
}

// Checks writer_ under this bitmap's own mutex. A bitmap made from the result shares the buffer
// until either of them writes.
HRESULT memory_bitmap::share_pixels(std::shared_ptr<pixel_buffer>& pixels) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (writer_) return WINCODEC_ERR_ALREADYLOCKED;
  pixels = buffer_;
  return S_OK;
}

// A writer needs no readers and no other writer, and it first gets its own copy, so no other
// bitmap sees its bytes change. Readers are only counted. The caller's shared_ptr keeps the buffer
// alive even if a later make_own replaces buffer_.
HRESULT memory_bitmap::acquire(DWORD flags, std::shared_ptr<pixel_buffer>& pixels) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (writer_) return WINCODEC_ERR_ALREADYLOCKED;
  if (flags & WICBitmapLockWrite) {
    if (readers_ > 0) return WINCODEC_ERR_ALREADYLOCKED;
    try {
      make_own();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    writer_ = true;
  } else {
    ++readers_;
  }
  pixels = buffer_;
  return S_OK;
}

// The flags must be the ones given to acquire. An extra read release stops at zero.
void memory_bitmap::release(DWORD flags) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (flags & WICBitmapLockWrite)
    writer_ = false;
  else if (readers_ > 0)
    --readers_;
}

HRESULT memory_bitmap::readable() {
  // Pixels under a write lock are the lock holder's until it lets go.
  std::lock_guard<std::mutex> hold(mutex_);
  return writer_ ? WINCODEC_ERR_ALREADYLOCKED : S_OK;
}

namespace {

// Fails only when the format has no known bit depth.
HRESULT make(pixel_buffer&& pixels, IWICBitmap** bitmap) {
  UINT bits = 0;
  HRESULT hr = format_bits(pixels.format, bits);
  if (FAILED(hr)) return hr;
  *bitmap = new memory_bitmap(std::move(pixels), bits);
  return S_OK;
}

// Checks the request for a new bitmap; `bits` gets the format's bits per pixel.
HRESULT check_new(UINT width, UINT height, const GUID& format, IWICBitmap** bitmap, UINT& bits) {
  if (bitmap == nullptr) return E_INVALIDARG;
  *bitmap = nullptr;
  // The cap keeps both sides within INT, the type that WICRect uses.
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return E_INVALIDARG;
  return format_bits(format, bits);
}

// A new bitmap of zeroed pixels, which fill(pixel_buffer&, bits) may write first.
template <class Fill>
HRESULT make_new(UINT width, UINT height, const GUID& format, IWICBitmap** bitmap, Fill&& fill) {
  UINT bits = 0;
  HRESULT hr = check_new(width, height, format, bitmap, bits);
  if (FAILED(hr)) return hr;
  return com::guarded([&]() -> HRESULT {
    pixel_buffer pixels;
    HRESULT made = make_buffer(width, height, format, pixels);
    // fill runs only on a buffer that was made, and its failure drops the buffer.
    if (SUCCEEDED(made)) made = fill(pixels, bits);
    if (FAILED(made)) return made;
    return make(std::move(pixels), bitmap);
  });
}

// A buffer whose layout, size and extras equal those of a fresh copy.
bool shareable(const pixel_buffer& b, UINT width, UINT height, const GUID& format, UINT bits) {
  // Sharing is allowed only when rows carry no padding beyond their pixels and the size fits 32
  // bits. The resolution must be positive and the palette at most 256 colours. Anything else is
  // copied instead.
  const std::uint64_t stride = aligned_stride(width, bits);
  return b.width == width && b.height == height && b.format == format && b.stride == stride &&
         row_bytes(width, bits) == stride && b.pixels.size() == stride * height && stride * height <= 0xFFFFFFFFull &&
         b.dpi_x > 0 && b.dpi_y > 0 && b.palette.size() <= 256;
}

}  // namespace

HRESULT create_bitmap(UINT width, UINT height, const GUID& format, IWICBitmap** bitmap) {
  return make_new(width, height, format, bitmap, [](pixel_buffer&, UINT) -> HRESULT { return S_OK; });
}

HRESULT create_bitmap_from_memory(UINT width, UINT height, const GUID& format, UINT stride,
                                  UINT buffer_size, const BYTE* buffer, IWICBitmap** bitmap) {
  return make_new(width, height, format, bitmap, [&](pixel_buffer& pixels, UINT bits) -> HRESULT {
    WICRect r;
    // check_copy checks the stride and buffer size against the whole image before any byte is
    // copied. Only row_bytes of each source row is read, so the caller's row padding is skipped.
    HRESULT hr = check_copy(width, height, bits, nullptr, stride, buffer_size, buffer, r);
    if (FAILED(hr)) return hr;
    const std::size_t row = static_cast<std::size_t>(row_bytes(width, bits));
    for (UINT y = 0; y < height; ++y)
      std::memcpy(pixels.pixels.data() + std::size_t(y) * pixels.stride, buffer + std::size_t(y) * stride, row);
    return S_OK;
  });
}

HRESULT create_bitmap_from_source(IWICBitmapSource* source, IWICBitmap** bitmap) {
  // *bitmap is cleared before the source check, so the caller gets null on every failure.
  if (bitmap == nullptr) return E_INVALIDARG;
  *bitmap = nullptr;
  if (source == nullptr) return E_INVALIDARG;
  return com::guarded([&]() -> HRESULT {
    UINT width = 0, height = 0;
    GUID format;
    HRESULT hr = source->GetSize(&width, &height);
    if (SUCCEEDED(hr)) hr = source->GetPixelFormat(&format);
    UINT bits = 0;
    if (SUCCEEDED(hr)) hr = check_new(width, height, format, bitmap, bits);
    if (FAILED(hr)) return hr;
    // Pixels another in-memory source holds are shared, not copied, when
    // they are laid out exactly as a copy would be.
    ref<IPlatformPixelSource> lender;
    std::shared_ptr<pixel_buffer> shared;
    // A failure anywhere in this chain (no such interface, a write lock held, a layout mismatch)
    // falls through to copying the pixels.
    if (SUCCEEDED(source->QueryInterface(IID_IPlatformPixelSource, reinterpret_cast<void**>(lender.put()))) &&
        SUCCEEDED(lender->share_pixels(shared)) && shareable(*shared, width, height, format, bits)) {
      *bitmap = new memory_bitmap(std::move(shared), bits);
      return S_OK;
    }
    pixel_buffer pixels;
    hr = pull_pixels(source, WICRect{0, 0, INT(width), INT(height)}, pixels);
    if (FAILED(hr)) return hr;
    return create_bitmap_from_pulled(source, std::move(pixels), bitmap);
  });
}

// The resolution falls back to 96 by 96 when the source fails or reports a value that is not
// positive. A palette already in pixels is kept over the source's.
HRESULT create_bitmap_from_pulled(IWICBitmapSource* source, pixel_buffer&& pixels, IWICBitmap** bitmap) {
  return com::guarded([&]() -> HRESULT {
    double dpi_x = 96.0, dpi_y = 96.0;
    if (SUCCEEDED(source->GetResolution(&dpi_x, &dpi_y)) && dpi_x > 0 && dpi_y > 0) {
      pixels.dpi_x = dpi_x;
      pixels.dpi_y = dpi_y;
    }
    if (pixels.palette.empty()) {
      // Sources of any format may carry a palette; keep it.
      std::vector<WICColor> colors;
      if (SUCCEEDED(source_palette(source, colors))) pixels.palette = std::move(colors);
    }
    return make(std::move(pixels), bitmap);
  });
}

}  // namespace platform::imaging
