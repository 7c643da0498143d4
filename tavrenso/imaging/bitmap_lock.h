// Scoped direct access to a bitmap's pixel bytes.
#pragma once

#include <cstdint>

#include "platform/imaging.h"
#include "tavrenso/imaging/bitmap.h"
#include "tavrenso/system/com.h"

namespace tavrenso {
namespace _win {

// Modes 0, 1 and 2 lock for reading and writing, any other value read-only.
// Locking a bitmap that is already locked gives an empty lock.
class WICBitmapLock : public not_copyable {
 public:
  WICBitmapLock(WICBitmap* bitmap, bool lock_now, std::int32_t mode);
  ~WICBitmapLock();

  void lock(std::int32_t mode);
  void unlock();

  // All 0 (data null) while no lock is held.
  std::uint32_t width() const noexcept { return lock_ ? width_ : 0; }
  std::uint32_t height() const noexcept { return lock_ ? height_ : 0; }
  std::uint32_t stride() const noexcept { return lock_ ? stride_ : 0; }
  std::uint32_t buffer_size() const noexcept { return lock_ ? buffer_size_ : 0; }
  std::uint8_t* data() const noexcept { return lock_ ? data_ : nullptr; }

 private:
  IWICBitmap* _Lock();
  void _Unlock();

  WICBitmap* bitmap_;
  _detail::com_ptr<IWICBitmapLock> lock_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t stride_ = 0;
  std::uint32_t buffer_size_ = 0;
  std::uint8_t* data_ = nullptr;
};

}  // namespace _win
}  // namespace tavrenso
