// The in-memory bitmap, shared with its lock objects.
#pragma once

#include <mutex>

#include "imaging/buffer_source.h"

namespace platform::imaging {

class memory_bitmap final : public buffer_source<IWICBitmap> {
 public:
  memory_bitmap(pixel_buffer&& pixels, UINT bits) : buffer_source(std::move(pixels), bits) {}

  HRESULT Lock(const WICRect* rect, DWORD flags, IWICBitmapLock** lock) override;
  HRESULT SetPalette(IWICPalette* palette) override;
  HRESULT SetResolution(double dpi_x, double dpi_y) override;

  // Lock bookkeeping: any number of readers, or one writer.
  HRESULT acquire(DWORD flags);
  void release(DWORD flags);
  pixel_buffer& pixels() { return buffer_; }
  UINT bits() const { return bits_; }

 protected:
  HRESULT readable() override;

 private:
  std::mutex mutex_;
  unsigned readers_ = 0;
  bool writer_ = false;
};

// Makes the lock object over rect r (checked) of a bitmap.
HRESULT create_bitmap_lock(memory_bitmap* bitmap, const WICRect& r, DWORD flags, IWICBitmapLock** lock);

}  // namespace platform::imaging
