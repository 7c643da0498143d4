// The seam between the imaging interface objects and the codec glue: each
// format registers a decoder (chosen by content) and, where it has one, an
// encoder. Codecs see whole files as bytes in memory and never read past them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/pixels/pixel_buffer.h"

namespace platform::imaging {

using byte_vector = std::vector<std::uint8_t>;

// One opened image file. Headers are parsed by open(); frames are decoded on
// demand. Failures answer with the WIC codes (WINCODEC_ERR_BADHEADER,
// WINCODEC_ERR_BADIMAGE, WINCODEC_ERR_FRAMEMISSING, E_OUTOFMEMORY, ...).
class image_decoder {
 public:
  virtual ~image_decoder() = default;
  virtual const GUID& container_format() const = 0;
  virtual std::uint32_t frame_count() const = 0;
  virtual HRESULT decode_frame(std::uint32_t index, pixel_buffer& out) = 0;
};

struct decoder_registration {
  const GUID* container;
  // True when the file's leading bytes are this format's signature.
  bool (*sniff)(const std::uint8_t* data, std::size_t size);
  HRESULT (*open)(std::shared_ptr<const byte_vector> data, std::unique_ptr<image_decoder>& out);
};

// Options an encoder reads from its property bag.
struct encode_options {
  bool bmp_v5_header = false;   // "EnableV5Header32bppBGRA"
  float jpeg_quality = 0.9f;    // "ImageQuality"
  std::uint8_t tiff_compression = 0;  // "TiffCompressionMethod" (0 = don't care)
  bool png_interlace = false;   // "InterlaceOption"
  std::uint8_t png_filter = 0;  // "FilterOption"
};

struct encoder_registration {
  const GUID* container;
  // The pixel format written for a requested one (SetPixelFormat's answer).
  GUID (*nearest_format)(const GUID& requested);
  // Encode one frame, already in a format nearest_format answered, to bytes.
  HRESULT (*encode)(const pixel_view& frame, const encode_options& options, byte_vector& out);
};

// The registries, in sniffing order.
const std::vector<decoder_registration>& decoder_registry();
const std::vector<encoder_registration>& encoder_registry();

// Per-format registrations (one file each in this folder).
extern const decoder_registration png_decoder;
extern const decoder_registration bmp_decoder;
extern const decoder_registration ico_decoder;
extern const decoder_registration jpeg_decoder;
extern const decoder_registration gif_decoder;
extern const decoder_registration tiff_decoder;
extern const encoder_registration bmp_encoder;
extern const encoder_registration png_encoder;
extern const encoder_registration jpeg_encoder;
extern const encoder_registration tiff_encoder;

// Limits every decoder checks before allocating what a header claims. The
// fuzzers' own build of the library lowers the frame limit, so every input
// stays quick (fuzz/CMakeLists.txt).
constexpr std::uint32_t max_dimension = 1u << 16;            // pixels per side
#ifdef TAVRENSO_FUZZ_MAX_FRAME_BYTES
constexpr std::uint64_t max_frame_bytes = TAVRENSO_FUZZ_MAX_FRAME_BYTES;
#else
constexpr std::uint64_t max_frame_bytes = 1ull << 31;        // decoded bytes per frame
#endif

// The size check every decoder makes on a frame's header before allocating
// anything for it: sides 1..max_dimension and at most max_frame_bytes at
// `bits_per_pixel` (else WINCODEC_ERR_BADHEADER), at most max_image_pixels
// (else WINCODEC_ERR_IMAGESIZEOUTOFRANGE).
inline HRESULT check_frame_size(std::uint32_t width, std::uint32_t height, std::uint32_t bits_per_pixel) {
  if (width == 0 || height == 0 || width > max_dimension || height > max_dimension)
    return WINCODEC_ERR_BADHEADER;
  if (std::uint64_t{width} * height > max_image_pixels) return WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
  const std::uint64_t stride = (std::uint64_t{width} * bits_per_pixel + 7) / 8;
  return stride * height > max_frame_bytes ? WINCODEC_ERR_BADHEADER : S_OK;
}

// The pixels the frames of one file claim, summed by the open of every
// decoder of several frames and checked against max_file_pixels.
class file_pixels {
 public:
  void add(std::uint32_t width, std::uint32_t height) {
    const std::uint64_t pixels = std::uint64_t{width} * height;
    if (pixels <= max_image_pixels) total_ += pixels;  // a larger frame is refused on its own
  }
  // E_FILE_PIXELS over the limit, else S_OK.
  HRESULT check() const { return total_ > max_file_pixels ? E_FILE_PIXELS : S_OK; }

 private:
  std::uint64_t total_ = 0;  // at most 2^32 frames of 2^28 pixels: no overflow
};

}  // namespace platform::imaging
