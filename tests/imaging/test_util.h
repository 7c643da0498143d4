// Helpers shared by the imaging tests: scratch folders, files, Pillow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imaging_test {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class scratch_dir {
 public:
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  std::wstring wfile(const std::string& name) const;

 private:
  std::string path_;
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
