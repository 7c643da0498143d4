// A factory per test and small bitmap helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tavrenso/imaging/bitmap.h"
#include "tavrenso/imaging/bitmap_lock.h"
#include "tavrenso/imaging/factory.h"
#include "tavrenso/system/path.h"
#include "test_util.h"

namespace imaging_test {

class ImagingTest : public ::testing::Test {
 protected:
  // Each test gets a fresh factory, released in TearDown, so no test sees another test's factory.
  void SetUp() override { factory = std::make_unique<tavrenso::_win::WICImagingFactory>(); }
  void TearDown() override { factory.reset(); }

  // Reads the given frame of the named fixture file, located through fixture() and widen(). The
  // bitmap is tied to this test's factory.
  tavrenso::_win::WICBitmap load(const std::string& fixture_name, std::uint32_t frame = 0) {
    tavrenso::_win::WICBitmap b(factory.get());
    b._LoadFromFile(tavrenso::wpath_t(widen(fixture(fixture_name))), frame);
    return b;
  }

  std::unique_ptr<tavrenso::_win::WICImagingFactory> factory;
};

// The bitmap's pixels as RGBA rows, read through a converted copy.
inline std::vector<std::uint8_t> rgba_pixels(const tavrenso::_win::WICBitmap& bitmap) {
  // The format change is made on a local WICBitmap built from the const argument.
  tavrenso::_win::WICBitmap copy(bitmap);
  copy._SetFormat(GUID_WICPixelFormat32bppRGBA, 0, 0);
  const auto dims = copy.size();
  // Rows are read by stride, because a row may be wider in memory than width*4. A 3x2 image gives
  // 24 bytes.
  tavrenso::_win::WICBitmapLock lock(&copy, true, 2);
  std::vector<std::uint8_t> out;
  for (std::uint32_t y = 0; y < dims.second; ++y)
    out.insert(out.end(), lock.data() + std::size_t(y) * lock.stride(),
               lock.data() + std::size_t(y) * lock.stride() + dims.first * 4);
  return out;
}

// The fixture rgba_3x2.png, row by row.
inline std::vector<std::uint8_t> fixture_rgba() {
  // 3x2 pixels at 4 bytes each gives 24 values in R, G, B, A order.
  return {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40, 200, 150, 100, 255, 1, 2, 3, 4};
}

// Turns any std::exception into its what() text, and no throw into "(no exception)", so tests
// compare a single string.
template <class F>
std::string error_text(F f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no exception)";
}

const char* const locked_text = "'WICBitmap::_CheckIsLocked' failed while: (!locked) == false";
const char* const no_factory_text = "'WICBase::factory' failed while: (factory_ != 0) == false";

// Formats the code as eight uppercase hex digits, so 0x80004005 gives "...HRESULT: 0x80004005".
inline std::string hresult_text(std::uint32_t code) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "an exception has occurred. HRESULT: 0x%08X", code);
  return buffer;
}

}  // namespace imaging_test
