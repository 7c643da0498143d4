// One image: an in-memory imaging bitmap on the factory it was made on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "platform/imaging.h"
#include "tavrenso/imaging/factory.h"
#include "tavrenso/imaging/formats.h"
#include "tavrenso/system/com.h"
#include "tavrenso/system/path.h"

namespace vexlin {
class png_image;
}

namespace tavrenso {
namespace _win {

class WICBitmapLock;

// (width, height) in pixels.
using bitmap_size_t = std::pair<std::uint32_t, std::uint32_t>;

// No image may hold more pixels than the decoders give one frame: a load of
// a larger one, or a request for one, fails with this text at once.
extern const char* const image_too_large_text;
// Whether an image of width x height stays within that limit.
bool image_size_allowed(std::uint32_t width, std::uint32_t height);
// Throws win_os_error(image_too_large_text) for an image of more pixels.
void check_image_size(std::uint32_t width, std::uint32_t height);
// Throws for a failed decoder call: a text in words for a file refused under
// the decoders' limits (image_too_large_text for an image over the limit),
// else hresult_error.
void check_load_result(HRESULT hr);
// A decoder over the file at `path`, for loading any of its frames.
_detail::com_ptr<IWICBitmapDecoder> open_decoder(IWICImagingFactory* fac, const wpath_t& path);

// Every operation that makes a new image replaces the old one only when it
// succeeded. While locked, no operation may change the image.
class WICBitmap : public WICBase {
 public:
  explicit WICBitmap(WICImagingFactory* factory = nullptr) noexcept : WICBase(factory) {}
  // A deep copy on the other's factory.
  WICBitmap(const WICBitmap& other);
  ~WICBitmap() = default;

  // Deep copy: a new in-memory copy of the other's image.
  WICBitmap& operator=(const WICBitmap& other);
  // Takes over the other's factory and image; no pixels are copied.
  WICBitmap& operator=(WICBitmap&& other);

  bool is_locked() const noexcept { return locked_; }
  // The image interface (not owning); null for an empty bitmap.
  IWICBitmap* image() const noexcept { return image_.get(); }

  static void _CheckIsLocked(bool locked);

  void create(std::uint32_t width, std::uint32_t height, REFWICPixelFormatGUID format);
  // An index past the last frame takes the last frame.
  void _LoadFromFile(const wpath_t& path, std::uint32_t frame);
  // The same from a decoder already open, so that a file of many frames is
  // read once for all of them.
  void _LoadFromDecoder(IWICBitmapDecoder* decoder, std::uint32_t frame);

  bitmap_size_t size() const;
  pixel_format_t pixel_format() const;
  std::uint32_t bits_per_pixel() const;

  void _SetFormat(REFWICPixelFormatGUID format, std::uint32_t dither, std::uint32_t palette);
  void scale(std::uint32_t width, std::uint32_t height, std::uint32_t mode);
  // One bitmap and the size to scale it to.
  struct scale_job {
    const WICBitmap* bitmap;
    bitmap_size_t size;
  };
  // What scale(size, mode) would make of each job's bitmap, made at once and
  // returned in job order; the bitmaps stay as they are. Bitmaps that share
  // their pixels (copies of one image) have them read once for all. Each
  // bitmap must hold an image and be unlocked, and no side may be 0.
  static std::vector<WICBitmap> scaled_together(const std::vector<scale_job>& jobs, std::uint32_t mode);
  void clip(std::uint32_t left, std::uint32_t top, std::uint32_t width, std::uint32_t height);

  // Image types above 0xF000: 0xF001 writes through the own PNG writer,
  // the others write nothing.
  void _SaveToFile(const wpath_t& path, image_type_t type, encoder_options_t options, const char* cookie);
  // The same into a file already open for writing, from its position; the
  // file is never reopened by name. A failed write sets its error flag.
  void _SaveToFile(std::FILE* file, image_type_t type, encoder_options_t options, const char* cookie);

 private:
  friend class WICBitmapLock;

  void _SaveToPNG(const wpath_t& path);
  // Hands save the image as the own writer's 8-bit RGBA record.
  void _SaveToPNG(const std::function<void(vexlin::png_image&)>& save);
  void _Encode(IStream* stream, image_type_t type, encoder_options_t options, const char* cookie);
  // The shared start of both assignments: lock checks, this image released,
  // the other's factory checked and taken.
  void _TakeFactoryOf(const WICBitmap& other);
  // Materialises the source as a new in-memory bitmap that replaces the image.
  HRESULT _CopyFrom(IWICImagingFactory* fac, IWICBitmapSource* source);

  _detail::com_ptr<IWICBitmap> image_;
  bool locked_ = false;
};

}  // namespace _win
}  // namespace tavrenso
