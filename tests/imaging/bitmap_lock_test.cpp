// Direct pixel access and the bitmap's locked flag.
#include <gtest/gtest.h>

#include "imaging_fixture.h"
#include "tavrenso/system/error.h"

namespace {

using namespace imaging_test;
using tavrenso::_win::WICBitmap;
using tavrenso::_win::WICBitmapLock;

using BitmapLock = ImagingTest;

// Whether the image still admits a plain read lock, i.e. nobody holds it
// for writing.
bool readable(const WICBitmap& b) {
  // Asks the imaging object itself for a 1x1 read lock; the probe is released straight away
  // whenever one was handed out.
  const WICRect rect = {0, 0, 1, 1};
  IWICBitmapLock* probe = nullptr;
  const HRESULT hr = b.image()->Lock(&rect, WICBitmapLockRead, &probe);
  if (probe) probe->Release();
  return SUCCEEDED(hr);
}

void expect_empty(const WICBitmapLock& lock) {
  // An empty lock reports zero for every measure and a null data pointer.
  EXPECT_EQ(lock.width(), 0u);
  EXPECT_EQ(lock.height(), 0u);
  EXPECT_EQ(lock.stride(), 0u);
  EXPECT_EQ(lock.buffer_size(), 0u);
  EXPECT_EQ(lock.data(), nullptr);
}

TEST_F(BitmapLock, LocksTheWholeImage) {
  WICBitmap b(factory.get());
  b.create(16, 16, GUID_WICPixelFormat32bppBGRA);
  {
    WICBitmapLock lock(&b, true, 2);
    EXPECT_TRUE(b.is_locked());
    EXPECT_EQ(lock.width(), 16u);
    EXPECT_EQ(lock.height(), 16u);
    // At least 16 pixels of 4 bytes per row; the stride may add padding, so only a lower bound is
    // checked.
    EXPECT_GE(lock.stride(), 64u);
    EXPECT_GE(lock.buffer_size(), 16u * 64u);
    ASSERT_NE(lock.data(), nullptr);
    lock.data()[0] = 0x11;
    // The last byte of pixel 15 on row 15 is written and read back after a new lock, showing the
    // writes went into the image.
    lock.data()[15 * lock.stride() + 63] = 0x22;
  }
  EXPECT_FALSE(b.is_locked());
  WICBitmapLock again(&b, true, 2);
  EXPECT_EQ(again.data()[0], 0x11);
  EXPECT_EQ(again.data()[15 * again.stride() + 63], 0x22);
}

TEST_F(BitmapLock, ModeChoosesReadWriteOrReadOnly) {
  // From the expectation, modes 0 to 2 leave the image unreadable to others while it is locked,
  // and -1, 3 and 7 still let readers in.
  for (std::int32_t mode : {0, 1, 2, 3, -1, 7}) {
    SCOPED_TRACE(mode);
    WICBitmap b(factory.get());
    b.create(2, 2, GUID_WICPixelFormat32bppBGRA);
    WICBitmapLock lock(&b, true, mode);
    ASSERT_NE(lock.data(), nullptr);
    EXPECT_EQ(readable(b), mode < 0 || mode > 2);
  }
}

TEST_F(BitmapLock, SecondLockStaysEmptyAndItsEndClearsTheFlag) {
  WICBitmap b(factory.get());
  b.create(4, 4, GUID_WICPixelFormat32bppBGRA);
  WICBitmapLock first(&b, true, 2);
  {
    WICBitmapLock second(&b, true, 2);
    expect_empty(second);
    EXPECT_TRUE(b.is_locked());
  }
  // Unlocking goes by the flag: the bitmap counts as unlocked, while the
  // first object still holds its lock on the image.
  EXPECT_FALSE(b.is_locked());
  EXPECT_NE(first.data(), nullptr);
  EXPECT_FALSE(readable(b));
}

TEST_F(BitmapLock, UnlockEmptiesAndFreesTheBitmap) {
  WICBitmap b = load("rgba_3x2.png");
  WICBitmapLock lock(&b, true, 2);
  // Scaling is refused while the lock holds the bitmap.
  EXPECT_EQ(error_text([&] { b.scale(6, 4, 0); }), locked_text);
  lock.unlock();
  expect_empty(lock);
  EXPECT_FALSE(b.is_locked());
  EXPECT_TRUE(readable(b));
  b.scale(6, 4, 0);
  EXPECT_EQ(b.size(), tavrenso::_win::bitmap_size_t(6, 4));
  // A second unlock finds nothing to release and changes nothing.
  lock.unlock();
  EXPECT_FALSE(b.is_locked());
  // The same object may lock again.
  lock.lock(2);
  EXPECT_EQ(lock.width(), 6u);
  EXPECT_TRUE(b.is_locked());
}

TEST_F(BitmapLock, LockLaterHoldsNothingUntilLocked) {
  WICBitmap b = load("rgba_3x2.png");
  WICBitmapLock lock(&b, false, 2);
  expect_empty(lock);
  EXPECT_FALSE(b.is_locked());
  lock.lock(2);
  EXPECT_EQ(lock.width(), 3u);
  EXPECT_EQ(lock.height(), 2u);
  EXPECT_TRUE(b.is_locked());
}

TEST_F(BitmapLock, WithoutBitmapLockingFails) {
  EXPECT_EQ(error_text([] { WICBitmapLock lock(nullptr, true, 2); }),
            "'WICBitmapLock::_Lock' failed while: (bitmap != 0 && !bitmap->is_locked()) == false");
  WICBitmapLock later(nullptr, false, 2);
  later.unlock();  // nothing to unlock
  expect_empty(later);
}

TEST_F(BitmapLock, BitmapWithoutImageGivesAnEmptyLock) {
  WICBitmap b(factory.get());
  // A bitmap with no image gives an empty lock and leaves the flag clear.
  WICBitmapLock lock(&b, true, 2);
  expect_empty(lock);
  EXPECT_FALSE(b.is_locked());
}

TEST_F(BitmapLock, FailedImagingLockReportsNoCodeAndLeavesTheFlagSet) {
  WICBitmap b(factory.get());
  b.create(2, 2, GUID_WICPixelFormat32bppBGRA);
  // Someone else holds the image for writing.
  const WICRect rect = {0, 0, 2, 2};
  IWICBitmapLock* other = nullptr;
  // Holds a read-write lock on the image from outside the wrapper.
  ASSERT_EQ(b.image()->Lock(&rect, WICBitmapLockRead | WICBitmapLockWrite, &other), S_OK);
  // The wrapper's lock then fails with no code in its message, and the flag it set stays set.
  EXPECT_EQ(error_text([&] { WICBitmapLock lock(&b, true, 2); }), "an unknown error has occurred");
  EXPECT_TRUE(b.is_locked());
  // Releases the outside lock so the image can be freed.
  other->Release();
}

}  // namespace
