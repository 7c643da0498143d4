// In-memory bitmaps: creation, CopyPixels checks, copies from sources.
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

#include "imaging_test_support.h"

namespace {

using namespace imaging_test;

class WicBitmap : public ImagingTest {};

// CreateBitmap with cache-on-load must give the requested size and format and all-zero pixels. It
// must also start at 96 dpi horizontally, keep a new resolution, and refuse a zero one.
TEST_F(WicBitmap, CreateGivesZeroFilledPixels) {
  ref<IWICBitmap> b;
  ASSERT_EQ(factory->CreateBitmap(5, 3, GUID_WICPixelFormat24bppBGR, WICBitmapCacheOnLoad, b.put()), S_OK);
  EXPECT_EQ(width_of(b.get()), 5u);
  EXPECT_EQ(height_of(b.get()), 3u);
  EXPECT_EQ(format_of(b.get()), GUID_WICPixelFormat24bppBGR);
  // copy_all returns tightly packed rows: 5 wide * 3 high * 3 bytes per 24-bit pixel = 45 zero
  // bytes.
  EXPECT_EQ(copy_all(b.get(), 24), bytes(5 * 3 * 3, 0));
  double dx = 0, dy = 0;
  ASSERT_EQ(b->GetResolution(&dx, &dy), S_OK);
  EXPECT_EQ(dx, 96.0);
  ASSERT_EQ(b->SetResolution(72.0, 144.0), S_OK);
  ASSERT_EQ(b->GetResolution(&dx, &dy), S_OK);
  EXPECT_EQ(dy, 144.0);
  // A zero horizontal resolution is refused even when the vertical one is valid.
  EXPECT_EQ(b->SetResolution(0.0, 72.0), E_INVALIDARG);
}

TEST_F(WicBitmap, CreateRefusesBadArguments) {
  ref<IWICBitmap> b;
  // Zero width or height, the DontCare format and a GUID that is not a pixel format are each
  // refused.
  EXPECT_EQ(factory->CreateBitmap(0, 4, GUID_WICPixelFormat32bppBGRA, WICBitmapCacheOnLoad, b.put()),
            E_INVALIDARG);
  EXPECT_EQ(factory->CreateBitmap(4, 0, GUID_WICPixelFormat32bppBGRA, WICBitmapCacheOnLoad, b.put()),
            E_INVALIDARG);
  EXPECT_EQ(factory->CreateBitmap(4, 4, GUID_WICPixelFormatDontCare, WICBitmapCacheOnLoad, b.put()),
            WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT);
  EXPECT_EQ(factory->CreateBitmap(4, 4, IID_IWICBitmap, WICBitmapCacheOnLoad, b.put()),
            WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT);
  // More than 4 GiB of pixels cannot be described by a lock's 32-bit size.
  EXPECT_EQ(factory->CreateBitmap(70000, 70000, GUID_WICPixelFormat32bppBGRA, WICBitmapCacheOnLoad, b.put()),
            WINCODEC_ERR_IMAGESIZEOUTOFRANGE);
  // The failed calls leave the out pointer null.
  EXPECT_FALSE(b);
  EXPECT_EQ(factory->CreateBitmap(4, 4, GUID_WICPixelFormat32bppBGRA, WICBitmapCacheOnLoad, nullptr),
            E_INVALIDARG);
}

// Runs in a child: the address-space limit must not reach other tests.
void create_beyond_memory(IWICImagingFactory* factory) {
  // A 512 MiB address-space cap, 536870912 bytes, serves as both the soft and the hard limit. A
  // 20000 * 20000 * 4 = 1.6e9-byte bitmap cannot fit under it. _exit ends the child without
  // running destructors or atexit handlers, and the exit code is 0 only for E_OUTOFMEMORY together
  // with a null bitmap.
  rlimit limit{512ull << 20, 512ull << 20};
  ::setrlimit(RLIMIT_AS, &limit);
  ref<IWICBitmap> b;
  HRESULT hr = factory->CreateBitmap(20000, 20000, GUID_WICPixelFormat32bppBGRA, WICBitmapCacheOnLoad, b.put());
  ::_exit(hr == E_OUTOFMEMORY && !b ? 0 : 1);
}

#if defined(__SANITIZE_ADDRESS__)
// True under AddressSanitizer. GCC shows this through __SANITIZE_ADDRESS__ and Clang through
// __has_feature(address_sanitizer). Compilers with neither give false.
constexpr bool under_asan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool under_asan = true;
#else
constexpr bool under_asan = false;
#endif
#else
constexpr bool under_asan = false;
#endif

TEST_F(WicBitmap, OutOfMemoryIsACodeNotACrash) {
  if (under_asan) {
    GTEST_SKIP() << "AddressSanitizer needs more address space than the cap and aborts instead of failing";
  }
  // EXPECT_EXIT runs the call in a child process and requires exit code 0. The empty pattern
  // matches any stderr output.
  EXPECT_EXIT(create_beyond_memory(factory.get()), ::testing::ExitedWithCode(0), "");
}

TEST_F(WicBitmap, FromMemoryCopiesTheCallersRows) {
  // 2 x 2 BGR rows with 2 bytes of padding each.
  bytes pixels = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE, 0xEE};
  // Rows are 8 bytes apart, while each row has 2 * 3 = 6 bytes of pixels, so the 0xEE padding must
  // never reach the copy.
  ref<IWICBitmap> b = bitmap(2, 2, GUID_WICPixelFormat24bppBGR, pixels, 8);
  ASSERT_TRUE(b);
  pixels[0] = 99;  // the bitmap holds its own copy
  EXPECT_EQ(copy_all(b.get(), 24), (bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

  ref<IWICBitmap> bad;
  // A stride of 5 is shorter than the 6 bytes of one row.
  EXPECT_EQ(factory->CreateBitmapFromMemory(2, 2, GUID_WICPixelFormat24bppBGR, 5, 16, pixels.data(), bad.put()),
            WINCODEC_ERR_INSUFFICIENTBUFFER);
  // 13 bytes is one short of 8 for the first row plus 6 for the last row. The 14-byte case below
  // passes for the same reason.
  EXPECT_EQ(factory->CreateBitmapFromMemory(2, 2, GUID_WICPixelFormat24bppBGR, 8, 13, pixels.data(), bad.put()),
            WINCODEC_ERR_INSUFFICIENTBUFFER);
  EXPECT_EQ(factory->CreateBitmapFromMemory(2, 2, GUID_WICPixelFormat24bppBGR, 8, 16, nullptr, bad.put()),
            E_INVALIDARG);
  // The last row needs only its own bytes, not a whole stride.
  EXPECT_EQ(factory->CreateBitmapFromMemory(2, 2, GUID_WICPixelFormat24bppBGR, 8, 14, pixels.data(), bad.put()),
            S_OK);
}

TEST_F(WicBitmap, CopyPixelsChecksRectStrideAndBuffer) {
  ref<IWICBitmap> b = pattern_bgra(6, 4);
  ASSERT_TRUE(b);
  bytes buf(1024);
  struct copy_case {
    WICRect rect;
    UINT stride;
    UINT size;
    HRESULT expected;
  };
  // Full 6x4 BGRA needs stride 24 and 24 * 4 = 96 bytes. A 5x3 rectangle needs stride 20 and 20 *
  // 3 = 60 bytes, so 59 is too small. Other cases overflow the width (7 > 6), overflow the height
  // (1 + 4 > 4), use negative origins or sizes, or add up past 32 bits. A stride of 0x80000000
  // times 4 rows would wrap to 0 if it were computed in 32 bits.
  const copy_case cases[] = {
      {{0, 0, 6, 4}, 24, 96, S_OK},
      {{1, 1, 5, 3}, 20, 60, S_OK},
      {{1, 1, 5, 3}, 20, 59, WINCODEC_ERR_INSUFFICIENTBUFFER},
      {{0, 0, 6, 4}, 23, 1024, WINCODEC_ERR_INSUFFICIENTBUFFER},
      {{0, 0, 7, 4}, 28, 1024, E_INVALIDARG},
      {{0, 1, 6, 4}, 24, 1024, E_INVALIDARG},
      {{-1, 0, 2, 2}, 8, 1024, E_INVALIDARG},
      {{0, 0, -1, 2}, 8, 1024, E_INVALIDARG},
      {{0x7FFFFFFF, 0, 1, 1}, 4, 1024, E_INVALIDARG},
      {{5, 3, 0x7FFFFFFF, 0x7FFFFFFF}, 4, 1024, E_INVALIDARG},
      // Stride times rows beyond 32 bits must not wrap around.
      {{0, 0, 1, 4}, 0x80000000u, 1024, WINCODEC_ERR_INSUFFICIENTBUFFER},
  };
  for (const copy_case& c : cases)
    EXPECT_EQ(b->CopyPixels(&c.rect, c.stride, c.size, buf.data()), c.expected)
        << c.rect.X << "," << c.rect.Y << " " << c.rect.Width << "x" << c.rect.Height << " stride " << c.stride;
  WICRect r{0, 0, 2, 2};
  // A valid rectangle with a null buffer is still refused.
  EXPECT_EQ(b->CopyPixels(&r, 8, 16, nullptr), E_INVALIDARG);
}

TEST_F(WicBitmap, CopyPixelsOfARectangle) {
  ref<IWICBitmap> b = pattern_bgra(6, 4);
  ASSERT_TRUE(b);
  WICRect r{2, 1, 3, 2};
  // The buffer is prefilled with 0xCC. The 16-byte stride leaves 4 bytes after each 12-byte row
  // that must stay untouched.
  bytes buf(2 * 16, 0xCC);
  ASSERT_EQ(b->CopyPixels(&r, 16, UINT(buf.size()), buf.data()), S_OK);
  for (UINT y = 0; y < 2; ++y) {
    for (UINT x = 0; x < 3; ++x) {
      std::uint32_t p;
      // memcpy avoids an unaligned 32-bit read from the byte buffer.
      std::memcpy(&p, &buf[y * 16 + x * 4], 4);
      EXPECT_EQ(p, pattern_pixel(2 + x, 1 + y)) << x << "," << y;
    }
    EXPECT_EQ(buf[y * 16 + 12], 0xCC);  // bytes past the row stay untouched
  }
}

TEST_F(WicBitmap, CopyPixelsOfPackedFormatsStartingMidByte) {
  // 1bpp, 12 x 2: row 0 = 1011 0010 1111, row 1 = 0100 1101 0000.
  bytes pixels = {0xB2, 0xF0, 0x4D, 0x00};
  ref<IWICBitmap> b = bitmap(12, 2, GUID_WICPixelFormat1bppIndexed, pixels, 2);
  ASSERT_TRUE(b);
  // Starts 3 bits into the first byte, so the bits have to be shifted to the start of the output
  // byte.
  WICRect r{3, 0, 6, 2};  // bits 3..8 of each row
  bytes buf(2, 0);
  ASSERT_EQ(b->CopyPixels(&r, 1, 2, buf.data()), S_OK);
  // Row 0 bits 3-8 are 1 0 0 1 0 1, written as 100101 followed by two bits, which makes 0x94. The
  // mask ignores the 2 bits that follow the 6 copied pixels.
  EXPECT_EQ(buf[0] & 0xFC, 0x94);  // 1 0 0 1 0 1
  EXPECT_EQ(buf[1] & 0xFC, 0x68);  // 0 1 1 0 1 0
}

TEST_F(WicBitmap, FromSourceIsAnIndependentCopyWithPaletteAndResolution) {
  bytes pixels = {0x01, 0x23, 0x45, 0x67};
  // A 2x2 image at one byte per pixel with a 2-byte stride.
  ref<IWICBitmap> src = bitmap(2, 2, GUID_WICPixelFormat8bppIndexed, pixels, 2);
  ASSERT_TRUE(src);
  ref<IWICPalette> palette;
  ASSERT_EQ(factory->CreatePalette(palette.put()), S_OK);
  std::vector<WICColor> colors(256);
  // An opaque entry for every index. The low byte equals the index, so the palette is full at 256
  // colors.
  for (UINT i = 0; i < 256; ++i) colors[i] = 0xFF000000u | i;
  ASSERT_EQ(palette->InitializeCustom(colors.data(), 256), S_OK);
  ASSERT_EQ(src->SetPalette(palette.get()), S_OK);
  ASSERT_EQ(src->SetResolution(300.0, 150.0), S_OK);

  ref<IWICBitmap> copy;
  ASSERT_EQ(factory->CreateBitmapFromSource(src.get(), WICBitmapCacheOnLoad, copy.put()), S_OK);
  // Writing the source afterwards leaves the copy alone.
  {
    ref<IWICBitmapLock> lock;
    // A null rectangle locks the whole bitmap for writing.
    ASSERT_EQ(src->Lock(nullptr, WICBitmapLockWrite, lock.put()), S_OK);
    UINT size = 0;
    BYTE* data = nullptr;
    ASSERT_EQ(lock->GetDataPointer(&size, &data), S_OK);
    data[0] = 0xFF;
  }
  // The copy still holds 0x01 first, not the 0xFF written into the source.
  EXPECT_EQ(copy_all(copy.get(), 8), pixels);
  EXPECT_EQ(format_of(copy.get()), GUID_WICPixelFormat8bppIndexed);
  double dx = 0, dy = 0;
  ASSERT_EQ(copy->GetResolution(&dx, &dy), S_OK);
  EXPECT_EQ(dx, 300.0);
  EXPECT_EQ(dy, 150.0);
  ref<IWICPalette> back;
  ASSERT_EQ(factory->CreatePalette(back.put()), S_OK);
  // The palette comes back through a new, separate palette object.
  ASSERT_EQ(copy->CopyPalette(back.get()), S_OK);
  UINT count = 0;
  ASSERT_EQ(back->GetColorCount(&count), S_OK);
  EXPECT_EQ(count, 256u);

  ref<IWICBitmap> none;
  EXPECT_EQ(factory->CreateBitmapFromSource(nullptr, WICBitmapCacheOnLoad, none.put()), E_INVALIDARG);
}

TEST_F(WicBitmap, PaletteBasics) {
  ref<IWICPalette> p;
  ASSERT_EQ(factory->CreatePalette(p.put()), S_OK);
  std::vector<WICColor> too_many(257);
  // 257 colors exceed the 256-entry limit.
  EXPECT_EQ(p->InitializeCustom(too_many.data(), 257), E_INVALIDARG);
  WICColor colors[] = {0xFF000000u, 0x80FFFFFFu};
  ASSERT_EQ(p->InitializeCustom(colors, 2), S_OK);
  BOOL alpha = FALSE;
  // Entry 1 has alpha 0x80, so the palette reports alpha.
  ASSERT_EQ(p->HasAlpha(&alpha), S_OK);
  EXPECT_TRUE(alpha);
  WICColor out[4] = {};
  UINT actual = 0;
  // There is room for 4 colors, but only the 2 that were set come back.
  ASSERT_EQ(p->GetColors(4, out, &actual), S_OK);
  EXPECT_EQ(actual, 2u);
  EXPECT_EQ(out[1], 0x80FFFFFFu);

  ref<IWICBitmap> b = pattern_bgra(1, 1);
  ref<IWICPalette> empty;
  ASSERT_EQ(factory->CreatePalette(empty.put()), S_OK);
  // A 32bpp BGRA bitmap carries no palette.
  EXPECT_EQ(b->CopyPalette(empty.get()), WINCODEC_ERR_PALETTEUNAVAILABLE);
}

TEST_F(WicBitmap, AnswersItsInterfaces) {
  ref<IWICBitmap> b = pattern_bgra(1, 1);
  ref<IWICBitmapSource> source;
  ASSERT_EQ(b->QueryInterface(IID_IWICBitmapSource, reinterpret_cast<void**>(source.put())), S_OK);
  // The returned source must be the same object as the bitmap, reached through its
  // IWICBitmapSource base.
  EXPECT_EQ(static_cast<IWICBitmapSource*>(b.get()), source.get());
  ref<IWICBitmapScaler> scaler;
  // A bitmap does not answer for the scaler interface.
  EXPECT_EQ(b->QueryInterface(IID_IWICBitmapScaler, reinterpret_cast<void**>(scaler.put())), E_NOINTERFACE);
}

}  // namespace
