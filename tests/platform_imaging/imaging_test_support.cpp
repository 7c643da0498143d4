/*
 * Sets up the shared fixture and helpers for the imaging tests. SetUp enters a single-threaded COM
 * apartment and creates the imaging factory, and TearDown releases that factory before leaving the
 * apartment. The fixture's bitmap builders go through this factory. Free helpers read the size,
 * format and tight-row pixels back from any bitmap source, converting to 32bppBGRA when asked.
 * Other helpers drain a stream from its start or run a Python program and return its output.
 */
#include "imaging_test_support.h"

#include <cstdio>
#include <cstring>

#include "platform/text.h"
#include "support/process.h"

namespace imaging_test {

void ImagingTest::SetUp() {
  // Only S_OK passes, so S_FALSE, which means COM was already set up on this thread, fails the
  // setup.
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  ASSERT_EQ(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                             reinterpret_cast<void**>(factory.put())),
            S_OK);
}

void ImagingTest::TearDown() {
  // The factory is released while COM is still initialized; swapping these two steps would release
  // a COM object after CoUninitialize.
  factory.reset();
  CoUninitialize();
}

ref<IWICBitmap> ImagingTest::bitmap(UINT width, UINT height, const GUID& format, const bytes& pixels,
                                    UINT stride) {
  ref<IWICBitmap> b;
  EXPECT_EQ(factory->CreateBitmapFromMemory(width, height, format, stride, UINT(pixels.size()),
                                            const_cast<BYTE*>(pixels.data()), b.put()),
            S_OK);
  return b;
}

std::uint32_t pattern_pixel(UINT x, UINT y) {
  // Each channel is its own mix of x and y, kept to 8 bits. For (1, 2): blue 37+22=59, green
  // 5+106=111, red 19+6+7=32.
  const std::uint32_t b = (x * 37 + y * 11) & 0xFF, g = (x * 5 + y * 53) & 0xFF, r = (x * 19 + y * 3 + 7) & 0xFF;
  // On a little-endian machine the word lies in memory as B, G, R, A, matching 32bppBGRA; alpha
  // 0xFF makes every pixel opaque.
  return b | g << 8 | r << 16 | 0xFFu << 24;
}

ref<IWICBitmap> ImagingTest::pattern_bgra(UINT width, UINT height) {
  bytes pixels(std::size_t(width) * height * 4);
  for (UINT y = 0; y < height; ++y)
    for (UINT x = 0; x < width; ++x) {
      const std::uint32_t p = pattern_pixel(x, y);
      std::memcpy(&pixels[(std::size_t(y) * width + x) * 4], &p, 4);
    }
  return bitmap(width, height, GUID_WICPixelFormat32bppBGRA, pixels, width * 4);
}

UINT width_of(IWICBitmapSource* source) {
  UINT w = 0, h = 0;
  EXPECT_EQ(source->GetSize(&w, &h), S_OK);
  return w;
}

UINT height_of(IWICBitmapSource* source) {
  UINT w = 0, h = 0;
  EXPECT_EQ(source->GetSize(&w, &h), S_OK);
  return h;
}

GUID format_of(IWICBitmapSource* source) {
  GUID f = GUID_WICPixelFormatDontCare;
  EXPECT_EQ(source->GetPixelFormat(&f), S_OK);
  return f;
}

bytes copy_all(IWICBitmapSource* source, UINT bits_per_pixel) {
  const UINT w = width_of(source), h = height_of(source);
  // Rows are rounded up to whole bytes with no padding: 7 pixels of 8 bits give 7 bytes, and 3
  // pixels of 1 bit give (3+7)/8 = 1.
  const UINT stride = (w * bits_per_pixel + 7) / 8;
  bytes out(std::size_t(stride) * h);
  EXPECT_EQ(source->CopyPixels(nullptr, stride, UINT(out.size()), out.data()), S_OK);
  return out;
}

bytes as_bgra(IWICImagingFactory* factory, IWICBitmapSource* source) {
  if (format_of(source) == GUID_WICPixelFormat32bppBGRA) return copy_all(source, 32);
  ref<IWICFormatConverter> converter;
  EXPECT_EQ(factory->CreateFormatConverter(converter.put()), S_OK);
  EXPECT_EQ(converter->Initialize(source, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                  WICBitmapPaletteTypeCustom),
            S_OK);
  return copy_all(converter.get(), 32);
}

std::wstring wide(const std::string& path) { return platform::from_utf8(path); }

std::string stream_bytes(IStream* stream) {
  LARGE_INTEGER zero{};
  EXPECT_EQ(stream->Seek(zero, STREAM_SEEK_SET, nullptr), S_OK);
  std::string out;
  char buf[4096];
  ULONG got = 0;
  do {
    EXPECT_TRUE(SUCCEEDED(stream->Read(buf, sizeof buf, &got)));
    out.append(buf, got);
  } while (got == sizeof buf);
  return out;
}

std::string python(const std::string& program) {
  // A nonzero exit status fails the test and reports standard error, but standard output is still
  // returned.
  const test_support::run_result r = test_support::python({"-c", program});
  EXPECT_EQ(r.status, 0) << "python failed: " << r.err;
  return r.out;
}

}  // namespace imaging_test
