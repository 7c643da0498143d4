// Bitmaps made from in-memory sources share the source's pixels until one
// side writes: every bitmap must still behave as an independent copy.
#include <cstring>

#include "imaging_test_support.h"

namespace {

using namespace imaging_test;

class SharedPixels : public ImagingTest {
 protected:
  // Copies with WICBitmapCacheOnLoad; the ref is empty if creation fails.
  ref<IWICBitmap> copy_of(IWICBitmapSource* source) {
    ref<IWICBitmap> copy;
    EXPECT_EQ(factory->CreateBitmapFromSource(source, WICBitmapCacheOnLoad, copy.put()), S_OK);
    return copy;
  }
  // size is optional; when null, only the pointer is returned.
  static BYTE* data_of(IWICBitmapLock* lock, UINT* size = nullptr) {
    UINT bytes = 0;
    BYTE* data = nullptr;
    EXPECT_EQ(lock->GetDataPointer(&bytes, &data), S_OK);
    if (size) *size = bytes;
    return data;
  }
  static std::pair<double, double> resolution(IWICBitmap* b) {
    double x = 0, y = 0;
    EXPECT_EQ(b->GetResolution(&x, &y), S_OK);
    return {x, y};
  }
};

TEST_F(SharedPixels, CopiesStayIndependentWhicheverSideWrites) {
  ref<IWICBitmap> src = pattern_bgra(5, 4);
  ref<IWICBitmap> first = copy_of(src.get());
  // second copies first, so all three bitmaps start from the same pattern.
  ref<IWICBitmap> second = copy_of(first.get());
  const bytes original = copy_all(src.get(), 32);
  {
    ref<IWICBitmapLock> lock;
    ASSERT_EQ(first->Lock(nullptr, WICBitmapLockRead | WICBitmapLockWrite, lock.put()), S_OK);
    UINT size = 0;
    BYTE* data = data_of(lock.get(), &size);
    // 5×4 pixels × 4 bytes = 80, so the locked rows carry no padding.
    ASSERT_EQ(size, original.size());
    EXPECT_EQ(bytes(data, data + size), original);  // the writer sees the pixels it copied
    std::memset(data, 0x11, size);
  }
  EXPECT_EQ(copy_all(first.get(), 32), bytes(original.size(), 0x11));
  // Writing to first leaves both the source and the copy of the copy unchanged.
  EXPECT_EQ(copy_all(src.get(), 32), original);
  EXPECT_EQ(copy_all(second.get(), 32), original);
  {
    ref<IWICBitmapLock> lock;
    ASSERT_EQ(src->Lock(nullptr, WICBitmapLockWrite, lock.put()), S_OK);
    data_of(lock.get())[0] = 0x22;
  }
  // Writing to src leaves second unchanged as well.
  EXPECT_EQ(copy_all(second.get(), 32), original);
  EXPECT_EQ(copy_all(src.get(), 32)[0], 0x22);
  // The last holder writes in place, and its pixels stay its own.
  src.reset();
  // second is now the only bitmap left of the three.
  first.reset();
  {
    ref<IWICBitmapLock> lock;
    ASSERT_EQ(second->Lock(nullptr, WICBitmapLockWrite, lock.put()), S_OK);
    data_of(lock.get())[1] = 0x33;
  }
  bytes changed = original;
  // Only byte 1 differs from the pattern.
  changed[1] = 0x33;
  EXPECT_EQ(copy_all(second.get(), 32), changed);
}

TEST_F(SharedPixels, ResolutionAndPaletteStayWithTheirBitmap) {
  // Indices 0 to 7 in two rows of 4 one-byte pixels.
  const bytes pixels = {0, 1, 2, 3, 4, 5, 6, 7};
  ref<IWICBitmap> src = bitmap(4, 2, GUID_WICPixelFormat8bppIndexed, pixels, 4);
  ref<IWICPalette> grey, red;
  ASSERT_EQ(factory->CreatePalette(grey.put()), S_OK);
  ASSERT_EQ(factory->CreatePalette(red.put()), S_OK);
  std::vector<WICColor> greys(8), reds(8);
  for (UINT i = 0; i < 8; ++i) {
    // Grey i repeats i in all three channels: index 7 gives 0x777777.
    greys[i] = 0xFF000000u | (i * 0x111111u);
    // Red i sets only the red channel, so blue is always 0.
    reds[i] = 0xFF000000u | (i << 16);
  }
  ASSERT_EQ(grey->InitializeCustom(greys.data(), 8), S_OK);
  ASSERT_EQ(red->InitializeCustom(reds.data(), 8), S_OK);
  ASSERT_EQ(src->SetPalette(grey.get()), S_OK);
  ASSERT_EQ(src->SetResolution(300.0, 150.0), S_OK);

  ref<IWICBitmap> copy = copy_of(src.get());
  ASSERT_EQ(copy->SetResolution(72.0, 36.0), S_OK);
  ASSERT_EQ(copy->SetPalette(red.get()), S_OK);
  EXPECT_EQ(resolution(src.get()), std::make_pair(300.0, 150.0));
  EXPECT_EQ(resolution(copy.get()), std::make_pair(72.0, 36.0));
  // Pixel 7, index 7, starts at byte 4*7; its first byte is blue.
  EXPECT_EQ(as_bgra(factory.get(), src.get())[4 * 7 + 0], 0x77);  // grey 7: blue 0x77
  EXPECT_EQ(as_bgra(factory.get(), copy.get())[4 * 7 + 0], 0x00);  // red 7: blue 0
  // Changing a palette leaves the index bytes of both bitmaps as they were.
  EXPECT_EQ(copy_all(copy.get(), 8), pixels);
  EXPECT_EQ(copy_all(src.get(), 8), pixels);
}

TEST_F(SharedPixels, ALockKeepsThePixelsItLockedAlive) {
  ref<IWICBitmap> src = pattern_bgra(4, 4);
  ref<IWICBitmap> copy = copy_of(src.get());
  ref<IWICBitmapLock> lock;
  ASSERT_EQ(copy->Lock(nullptr, WICBitmapLockRead, lock.put()), S_OK);
  const BYTE* data = data_of(lock.get());
  // The copy takes pixels of its own; the lock still reads the shared ones,
  // even once their other holder is gone.
  ASSERT_EQ(copy->SetResolution(50.0, 50.0), S_OK);
  src.reset();
  std::uint32_t p;
  // Row 3, column 2 of 16-byte rows: 4*(4*3+2) = 56.
  std::memcpy(&p, data + 4 * (4 * 3 + 2), 4);
  EXPECT_EQ(p, pattern_pixel(2, 3));
  lock.reset();
  // After the lock is gone, the copy's own pixels still hold the pattern.
  std::memcpy(&p, copy_all(copy.get(), 32).data() + 4 * (4 * 3 + 2), 4);
  EXPECT_EQ(p, pattern_pixel(2, 3));
}

TEST_F(SharedPixels, AWriteLockedBitmapIsNotCopied) {
  ref<IWICBitmap> src = pattern_bgra(2, 2);
  ref<IWICBitmapLock> lock;
  ASSERT_EQ(src->Lock(nullptr, WICBitmapLockWrite, lock.put()), S_OK);
  ref<IWICBitmap> copy;
  EXPECT_EQ(factory->CreateBitmapFromSource(src.get(), WICBitmapCacheOnLoad, copy.put()),
            WINCODEC_ERR_ALREADYLOCKED);
  // A refused copy leaves the out pointer empty.
  EXPECT_FALSE(copy);
}

TEST_F(SharedPixels, DecodedRowsOfAnotherLayoutAreCopiedIntoTheBitmapsOwn) {
  // An 8-bit grey PNG 7 pixels wide decodes into rows of 7 bytes; a bitmap's
  // rows are whole 32-bit words.
  ref<IWICBitmapDecoder> decoder;
  ASSERT_EQ(factory->CreateDecoderFromFilename(wide(TEST_DATA_DIR "/codecs/png_gray8.png").c_str(), nullptr,
                                               0x80000000u, WICDecodeMetadataCacheOnDemand, decoder.put()),
            S_OK);
  ref<IWICBitmapFrameDecode> frame;
  ASSERT_EQ(decoder->GetFrame(0, frame.put()), S_OK);
  ASSERT_EQ(width_of(frame.get()), 7u);
  // 8 bits per pixel gives tight rows of 7 bytes.
  const bytes decoded = copy_all(frame.get(), 8);
  ref<IWICBitmap> copy = copy_of(frame.get());
  // Frame and decoder are released so the copy can rely only on pixels it holds itself.
  frame.reset();
  decoder.reset();
  ref<IWICBitmapLock> lock;
  ASSERT_EQ(copy->Lock(nullptr, WICBitmapLockRead, lock.put()), S_OK);
  UINT stride = 0;
  ASSERT_EQ(lock->GetStride(&stride), S_OK);
  // Seven bytes rounded up to a whole 32-bit word give 8.
  EXPECT_EQ(stride, 8u);
  lock.reset();
  EXPECT_EQ(copy_all(copy.get(), 8), decoded);
}

}  // namespace
