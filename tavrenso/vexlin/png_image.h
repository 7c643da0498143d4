// The PNG stream writer: one image record saved as a complete PNG stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace vexlin {

class not_copyable {
 protected:
  not_copyable() = default;
  ~not_copyable() = default;

 public:
  not_copyable(const not_copyable&) = delete;
  not_copyable& operator=(const not_copyable&) = delete;
};

struct image_t {
  std::uint32_t width;
  std::uint32_t height;
  std::int32_t stride;
  std::uint8_t bit_depth;
  std::uint8_t color_type;
  std::uint8_t* pixels;  // rows top to bottom; owned (array new)
};

struct file_deleter {
  void operator()(FILE* f) const noexcept {
    if (f) std::fclose(f);
  }
};
using file_t = std::unique_ptr<FILE, file_deleter>;

template <class T>
struct array_deleter {
  void operator()(T* p) const noexcept { delete[] p; }
};

class png_image : public not_copyable {
 public:
  png_image() noexcept { clear(image_); }
  ~png_image() { release(image_); }

  image_t& image() noexcept { return image_; }
  const image_t& image() const noexcept { return image_; }

  // Zeroes the record without freeing anything.
  static void clear(image_t& img) noexcept;
  // Frees the pixels of a non-empty record and zeroes it.
  static void release(image_t& img) noexcept;
  // Copies bytes into a new pixel buffer; nothing happens when width,
  // height, source or count is 0. An earlier buffer is not freed.
  static void assign(std::uint32_t width, std::uint32_t height, std::int32_t stride, std::uint8_t bit_depth,
                     std::uint8_t color_type, const std::uint8_t* source, std::size_t count, image_t& img);

  // Writes the record to the file (created or truncated). Throws
  // std::runtime_error; a file left incomplete by a failure is removed.
  static void SavePNG(const wchar_t* file_name, png_image* pimg, image_t& img, std::int32_t interlace_method,
                      std::int32_t compression_method, std::int32_t compression_level,
                      std::int32_t filter_method);
  static void _SavePNG(FILE* file, png_image* pimg, image_t& img, std::int32_t interlace_method,
                       std::int32_t compression_method, std::int32_t compression_level,
                       std::int32_t filter_method);

 private:
  image_t image_;
};

}  // namespace vexlin
