// Helpers of the imaging-object tests: a factory inside an apartment, bitmaps
// from byte patterns, reading pixels back, and files for outside readers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "com/unknown_impl.h"
#include "platform/imaging.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace imaging_test {

using platform::com::ref;
using bytes = std::vector<BYTE>;

class ImagingTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A bitmap of the given pixels (rows of `stride` bytes) via CreateBitmapFromMemory.
  ref<IWICBitmap> bitmap(UINT width, UINT height, const GUID& format, const bytes& pixels, UINT stride);
  // A 32bppBGRA bitmap whose pixel (x, y) is pattern_pixel(x, y).
  ref<IWICBitmap> pattern_bgra(UINT width, UINT height);

  ref<IWICImagingFactory> factory;
};

// A distinct BGRA pixel for every (x, y) of small images, as 4 bytes.
std::uint32_t pattern_pixel(UINT x, UINT y);

// The whole source via CopyPixels with tight rows of row_bytes.
bytes copy_all(IWICBitmapSource* source, UINT bits_per_pixel);
// The whole source as 32bppBGRA (through a format converter when needed).
bytes as_bgra(IWICImagingFactory* factory, IWICBitmapSource* source);
UINT width_of(IWICBitmapSource* source);
UINT height_of(IWICBitmapSource* source);
GUID format_of(IWICBitmapSource* source);

using test_support::read_file;
using test_support::temp_dir;

std::wstring wide(const std::string& path);
// Everything the stream holds, from its start.
std::string stream_bytes(IStream* stream);
// Runs a Python program with Pillow and returns its standard output.
std::string python(const std::string& program);

}  // namespace imaging_test
