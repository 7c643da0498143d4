// Bitmap locks: what a lock gives, and which locks exclude which.
#include <cstring>

#include "imaging_test_support.h"

namespace {

using namespace imaging_test;

// Adds nothing to ImagingTest; each test uses its factory.
class WicBitmapLock : public ImagingTest {};

TEST_F(WicBitmapLock, WholeImageLockGivesSizeStrideAndPointer) {
  ref<IWICBitmap> b;
  ASSERT_EQ(factory->CreateBitmap(16, 16, GUID_WICPixelFormat32bppBGRA, WICBitmapCacheOnLoad, b.put()), S_OK);
  ref<IWICBitmapLock> lock;
  // A null rectangle locks the whole bitmap, here for reading and writing at once.
  ASSERT_EQ(b->Lock(nullptr, WICBitmapLockRead | WICBitmapLockWrite, lock.put()), S_OK);
  UINT w = 0, h = 0, stride = 0, size = 0;
  BYTE* data = nullptr;
  ASSERT_EQ(lock->GetSize(&w, &h), S_OK);
  ASSERT_EQ(lock->GetStride(&stride), S_OK);
  ASSERT_EQ(lock->GetDataPointer(&size, &data), S_OK);
  EXPECT_EQ(w, 16u);
  EXPECT_EQ(h, 16u);
  // Only a lower bound is checked, since rows may be padded beyond 16 × 4 bytes.
  EXPECT_GE(stride, 64u);
  // The buffer must reach the end of the last row: 15 full strides plus the 64 bytes of row 16.
  EXPECT_GE(size, 15 * stride + 64);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(format_of(b.get()), GUID_WICPixelFormat32bppBGRA);
  GUID f;
  ASSERT_EQ(lock->GetPixelFormat(&f), S_OK);
  EXPECT_EQ(f, GUID_WICPixelFormat32bppBGRA);

  // Writes through the lock show once it is released.
  for (UINT y = 0; y < 16; ++y) std::memset(data + y * stride, int(y + 1), 64);
  // The lock must be released first, because CopyPixels is refused while a write lock is held.
  lock.reset();
  const bytes pixels = copy_all(b.get(), 32);
  EXPECT_EQ(pixels[0], 1);
  // Row y was filled with byte y+1, so the last byte of the tight copy, 15*64+63, holds 16.
  EXPECT_EQ(pixels[15 * 64 + 63], 16);
}

TEST_F(WicBitmapLock, RectangleLockPointsAtItsFirstPixel) {
  ref<IWICBitmap> b = pattern_bgra(8, 6);
  // X, Y, Width, Height: columns 3 to 6 and rows 2 to 4.
  WICRect r{3, 2, 4, 3};
  ref<IWICBitmapLock> lock;
  ASSERT_EQ(b->Lock(&r, WICBitmapLockRead, lock.put()), S_OK);
  UINT w = 0, h = 0, stride = 0, size = 0;
  BYTE* data = nullptr;
  ASSERT_EQ(lock->GetSize(&w, &h), S_OK);
  ASSERT_EQ(lock->GetStride(&stride), S_OK);
  ASSERT_EQ(lock->GetDataPointer(&size, &data), S_OK);
  EXPECT_EQ(w, 4u);
  EXPECT_EQ(h, 3u);
  // The size runs from the first locked pixel to the end of its last row: two strides plus 4
  // pixels of 4 bytes.
  EXPECT_EQ(size, 2 * stride + 16);
  std::uint32_t p;
  std::memcpy(&p, data, 4);
  EXPECT_EQ(p, pattern_pixel(3, 2));
  // Third locked row, fourth pixel: (3+3, 2+2) = (6, 4).
  std::memcpy(&p, data + 2 * stride + 12, 4);
  EXPECT_EQ(p, pattern_pixel(6, 4));
}

TEST_F(WicBitmapLock, WriteLocksAreExclusiveReadLocksShared) {
  ref<IWICBitmap> b = pattern_bgra(4, 4);
  bytes buf(64);
  {
    ref<IWICBitmapLock> writer, other;
    ASSERT_EQ(b->Lock(nullptr, WICBitmapLockWrite, writer.put()), S_OK);
    EXPECT_EQ(b->Lock(nullptr, WICBitmapLockWrite, other.put()), WINCODEC_ERR_ALREADYLOCKED);
    EXPECT_EQ(b->Lock(nullptr, WICBitmapLockRead, other.put()), WINCODEC_ERR_ALREADYLOCKED);
    // Refused locks leave the out pointer empty.
    EXPECT_FALSE(other);
    // Pixels under a write lock are not read through CopyPixels.
    EXPECT_EQ(b->CopyPixels(nullptr, 16, 64, buf.data()), WINCODEC_ERR_ALREADYLOCKED);
  }
  {
    ref<IWICBitmapLock> r1, r2, w;
    ASSERT_EQ(b->Lock(nullptr, WICBitmapLockRead, r1.put()), S_OK);
    ASSERT_EQ(b->Lock(nullptr, WICBitmapLockRead, r2.put()), S_OK);
    EXPECT_EQ(b->Lock(nullptr, WICBitmapLockWrite, w.put()), WINCODEC_ERR_ALREADYLOCKED);
    EXPECT_EQ(b->CopyPixels(nullptr, 16, 64, buf.data()), S_OK);
    r1.reset();
    // A write lock stays refused while any read lock remains.
    EXPECT_EQ(b->Lock(nullptr, WICBitmapLockWrite, w.put()), WINCODEC_ERR_ALREADYLOCKED);
    r2.reset();
    EXPECT_EQ(b->Lock(nullptr, WICBitmapLockWrite, w.put()), S_OK);
  }
  ref<IWICBitmapLock> again;
  // Leaving the scope released every lock.
  EXPECT_EQ(b->Lock(nullptr, WICBitmapLockWrite, again.put()), S_OK);
}

TEST_F(WicBitmapLock, BadRectanglesAndFlags) {
  ref<IWICBitmap> b = pattern_bgra(4, 4);
  ref<IWICBitmapLock> lock;
  // In order: wider than 4, negative x, 3+2 past the right edge, zero width, zero height.
  const WICRect bad[] = {{0, 0, 5, 4}, {-1, 0, 2, 2}, {3, 3, 2, 1}, {0, 0, 0, 4}, {0, 0, 4, 0}};
  for (const WICRect& r : bad) EXPECT_EQ(b->Lock(&r, WICBitmapLockRead, lock.put()), E_INVALIDARG);
  EXPECT_EQ(b->Lock(nullptr, 0, lock.put()), E_INVALIDARG);
  // 4 is neither the read nor the write flag.
  EXPECT_EQ(b->Lock(nullptr, 4, lock.put()), E_INVALIDARG);
  EXPECT_EQ(b->Lock(nullptr, WICBitmapLockRead, nullptr), E_INVALIDARG);
  // A refused lock holds nothing: a write lock is still possible.
  EXPECT_EQ(b->Lock(nullptr, WICBitmapLockWrite, lock.put()), S_OK);
}

TEST_F(WicBitmapLock, LockKeepsItsBitmapAlive) {
  ref<IWICBitmap> b = pattern_bgra(2, 2);
  ref<IWICBitmapLock> lock;
  ASSERT_EQ(b->Lock(nullptr, WICBitmapLockRead, lock.put()), S_OK);
  // The test's reference to the bitmap is dropped; only the lock keeps its pixels reachable.
  b.reset();
  UINT size = 0;
  BYTE* data = nullptr;
  ASSERT_EQ(lock->GetDataPointer(&size, &data), S_OK);
  std::uint32_t p;
  std::memcpy(&p, data, 4);
  EXPECT_EQ(p, pattern_pixel(0, 0));
}

}  // namespace
