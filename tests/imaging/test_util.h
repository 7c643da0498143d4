// Helpers shared by the imaging tests: scratch folders, files, Pillow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace imaging_test {

// A temporary folder that also names its files in wide text.
class scratch_dir : public test_support::temp_dir {
 public:
  std::wstring wfile(const std::string& name) const;
};

std::wstring widen(const std::string& ascii);
bool exists(const std::string& path);
std::vector<std::uint8_t> read_file(const std::string& path);
std::string fixture(const std::string& name);

// Pillow's view of an image file: "WxH MODE" then the pixel bytes as RGBA
// hex, or the error text when Pillow cannot read it.
struct pillow_image {
  bool ok = false;
  std::uint32_t width = 0, height = 0;
  std::string mode;
  std::string format;
  std::vector<std::uint8_t> rgba;
  std::string error;
};
pillow_image pillow_read(const std::string& path);

}  // namespace imaging_test
