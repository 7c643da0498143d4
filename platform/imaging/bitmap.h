// The in-memory bitmap, shared with its lock objects.
#pragma once

#include <mutex>

#include "imaging/buffer_source.h"

namespace platform::imaging {

class memory_bitmap final : public buffer_source<IWICBitmap> {
 public:
  memory_bitmap(pixel_buffer&& pixels, UINT bits) : buffer_source(std::move(pixels), bits) {}
  // Shares pixels another in-memory source holds; copied on the first write.
  memory_bitmap(std::shared_ptr<pixel_buffer> shared, UINT bits) : buffer_source(std::move(shared), bits) {}

  HRESULT Lock(const WICRect* rect, DWORD flags, IWICBitmapLock** lock) override;
  HRESULT SetPalette(IWICPalette* palette) override;
  HRESULT SetResolution(double dpi_x, double dpi_y) override;

  HRESULT share_pixels(std::shared_ptr<pixel_buffer>& pixels) override;

  // Lock bookkeeping: any number of readers, or one writer. `pixels` is the
  // memory the lock covers; a lock keeps it alive.
  HRESULT acquire(DWORD flags, std::shared_ptr<pixel_buffer>& pixels);
  void release(DWORD flags);
  UINT bits() const { return bits_; }

 protected:
  HRESULT readable() override;

 private:
  // Gives this bitmap its own copy of pixels that others share. Call with
  // the mutex held.
  void make_own();

  std::mutex mutex_;
  unsigned readers_ = 0;
  bool writer_ = false;
};

// Makes the lock object over rect r (checked) of a bitmap.
HRESULT create_bitmap_lock(memory_bitmap* bitmap, const WICRect& r, DWORD flags, IWICBitmapLock** lock);

}  // namespace platform::imaging
