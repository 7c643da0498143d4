/*
 * Gives scoped access to a bitmap's pixel bytes. lock() flags the bitmap as locked through _Lock,
 * locks the whole image rect and caches its size, stride and data pointer. unlock(), which the
 * destructor also runs, drops the lock, zeroes the cache and clears the flag through _Unlock.
 */
#include "tavrenso/imaging/bitmap_lock.h"

#include "tavrenso/system/error.h"

namespace tavrenso {
namespace _win {

WICBitmapLock::WICBitmapLock(WICBitmap* bitmap, bool lock_now, std::int32_t mode) : bitmap_(bitmap) {
  if (lock_now) lock(mode);
}

WICBitmapLock::~WICBitmapLock() { unlock(); }

IWICBitmap* WICBitmapLock::_Lock() {
  check_or_throw(bitmap_ != 0 && !bitmap_->is_locked(),
                 "'WICBitmapLock::_Lock' failed while: (bitmap != 0 && !bitmap->is_locked()) == false");
  bitmap_->locked_ = true;
  return bitmap_->image_.get();
}

void WICBitmapLock::_Unlock() {
  check_or_throw(bitmap_ != 0 && bitmap_->is_locked(),
                 "'WICBitmapLock::_Unlock' failed while: (bitmap != 0 && bitmap->is_locked()) == false");
  bitmap_->locked_ = false;
}

void WICBitmapLock::lock(std::int32_t mode) {
  if (!bitmap_) _Lock();  // throws its check text
  if (bitmap_->is_locked()) return;
  // Nothing to map: an empty lock, like one on a bitmap locked already.
  if (!bitmap_->image()) return;

  const bitmap_size_t dims = bitmap_->size();
  // WICRect takes signed INT extents, so sizes above 2147483647 are cut to that value.
  const auto clamp = [](std::uint32_t v) { return v > 0x7FFFFFFFu ? 0x7FFFFFFF : INT(v); };
  const WICRect rect = {0, 0, clamp(dims.first), clamp(dims.second)};
  // Example: mode 2 asks for read and write, while mode 3 or -1 asks for read only.
  const DWORD flags = (mode >= 0 && mode <= 2) ? DWORD(WICBitmapLockRead | WICBitmapLockWrite) : DWORD(WICBitmapLockRead);

  IWICBitmap* image = _Lock();
  _detail::com_ptr<IWICBitmapLock> locked;
  HRESULT hr = image->Lock(&rect, flags, locked.put());
  if (SUCCEEDED(hr)) hr = locked->GetSize(&width_, &height_);
  if (SUCCEEDED(hr)) hr = locked->GetStride(&stride_);
  if (SUCCEEDED(hr)) hr = locked->GetDataPointer(&buffer_size_, &data_);
  if (FAILED(hr)) {
    locked.reset();
    width_ = height_ = stride_ = buffer_size_ = 0;
    data_ = nullptr;
    // The lock reports no code, unlike the other imaging calls.
    throw hresult_error();
  }
  // lock_ is set only after every query has succeeded, and the header's accessors test lock_ to
  // decide whether the cached values count.
  lock_ = std::move(locked);
}

void WICBitmapLock::unlock() {
  if (!bitmap_ || !bitmap_->is_locked()) return;
  lock_.reset();
  width_ = height_ = stride_ = buffer_size_ = 0;
  data_ = nullptr;
  _Unlock();
}

}  // namespace _win
}  // namespace tavrenso
