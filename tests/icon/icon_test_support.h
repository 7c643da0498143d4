// Bitmaps with known pixels for the icon unit tests, and a scratch folder.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.h"
#include "tavrenso/imaging/bitmap.h"
#include "tavrenso/imaging/bitmap_lock.h"
#include "tavrenso/imaging/factory.h"
#include "tavrenso/system/path.h"

namespace icon_test {

namespace fs = std::filesystem;

// Blue, green, red, alpha of pixel (x, y) in the test bitmaps.
inline std::uint8_t channel(std::uint32_t x, std::uint32_t y, int c) {
  return static_cast<std::uint8_t>(x * 7 + y * 13 + c * 50 + 1);
}

// A w x h bitmap of the given format whose bytes follow channel().
inline tavrenso::_win::WICBitmap make_bitmap(tavrenso::_win::WICImagingFactory& factory, std::uint32_t w,
                                             std::uint32_t h, const GUID& format = GUID_WICPixelFormat32bppBGRA) {
  tavrenso::_win::WICBitmap bitmap(&factory);
  bitmap.create(w, h, format);
  const std::uint32_t bytes = bitmap.bits_per_pixel() / 8;
  tavrenso::_win::WICBitmapLock lock(&bitmap, true, 2);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      for (std::uint32_t c = 0; c < bytes; ++c) lock.data()[y * lock.stride() + x * bytes + c] = channel(x, y, c);
  return bitmap;
}

inline std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::uint32_t u32(const std::string& b, std::size_t at) {
  const auto u = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])); };
  return u(0) | (u(1) << 8) | (u(2) << 16) | (u(3) << 24);
}

inline std::uint16_t u16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

// A temporary folder whose files are named as the program names them.
class scratch : public test_support::temp_dir {
 public:
  fs::path path() const { return fs::path(temp_dir::path()); }
  tavrenso::wpath_t wpath() const { return wide_path(temp_dir::path()); }
  tavrenso::wpath_t operator/(const std::string& name) const { return wide_path(file(name)); }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(path()), fs::directory_iterator()));
  }

 private:
  static tavrenso::wpath_t wide_path(const std::string& p) { return tavrenso::wpath_t(std::wstring(p.begin(), p.end())); }
};

}  // namespace icon_test
