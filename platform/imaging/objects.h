// Internal seams between the imaging interface objects: how each is made,
// the private interface through which in-memory sources lend their pixels,
// and the checks every CopyPixels shares.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "com/unknown_impl.h"
#include "imaging/codecs/codec.h"
#include "imaging/pixels/pixel_buffer.h"
#include "platform/imaging.h"

// Implemented by sources that hold their pixels in memory (bitmaps, decoded
// frames): lets a scaler, converter or copy read them without an extra copy.
PLATFORM_DECLARE_IID(IPlatformPixelSource)
struct IPlatformPixelSource : IUnknown {
  // The pixels as they stand; valid while the caller holds a reference and
  // nobody writes through a lock. Fails while a write lock is held.
  virtual HRESULT read_view(platform::imaging::pixel_view& view) = 0;
  // The pixel memory itself, for a new bitmap that shares it until one side
  // writes. Fails while a write lock is held.
  virtual HRESULT share_pixels(std::shared_ptr<platform::imaging::pixel_buffer>& pixels) = 0;
};

namespace platform::imaging {

template <class T>
using ref = com::ref<T>;

// Base of objects whose interface derives from IWICBitmapSource.
template <class I, class... Extra>
class source_object : public com::unknown_impl<I, Extra...> {
 protected:
  bool query_self(REFIID riid, void*& found) override {
    return com::unknown_impl<I, Extra...>::query_self(riid, found) ||
           this->template answer<IWICBitmapSource>(riid, found);
  }
};

// Base of the objects that read through another source once initialised
// (converter, scaler, clipper): the source is set under mutex_.
template <class I>
class wrapping_source : public source_object<I> {
 public:
  HRESULT GetResolution(double* dpi_x, double* dpi_y) override {
    IWICBitmapSource* s = source();
    return s ? s->GetResolution(dpi_x, dpi_y) : WINCODEC_ERR_NOTINITIALIZED;
  }

 protected:
  IWICBitmapSource* source() {
    std::lock_guard<std::mutex> hold(mutex_);
    return source_.get();
  }

  std::mutex mutex_;
  ref<IWICBitmapSource> source_;
};

// Makes a default-constructed T and hands out its one reference.
template <class T, class I>
HRESULT make_object(I** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  return com::guarded([&]() -> HRESULT {
    *out = new T();
    return S_OK;
  });
}

// Makers, one per component file.
HRESULT create_factory(IWICImagingFactory** factory);
HRESULT create_palette(IWICPalette** palette);
HRESULT create_bitmap(UINT width, UINT height, const GUID& format, IWICBitmap** bitmap);
HRESULT create_bitmap_from_source(IWICBitmapSource* source, IWICBitmap** bitmap);
// The end of create_bitmap_from_source once the whole of `source` is in
// `pixels` (its format, aligned rows): resolution and palette taken from it.
HRESULT create_bitmap_from_pulled(IWICBitmapSource* source, pixel_buffer&& pixels, IWICBitmap** bitmap);
HRESULT create_bitmap_from_memory(UINT width, UINT height, const GUID& format, UINT stride,
                                  UINT buffer_size, const BYTE* buffer, IWICBitmap** bitmap);
HRESULT create_decoder_from_stream(IStream* stream, IWICBitmapDecoder** decoder);
HRESULT create_decoder(const GUID& container, IWICBitmapDecoder** decoder);
HRESULT create_frame_decode(pixel_buffer&& pixels, IWICBitmapFrameDecode** frame);
HRESULT create_encoder(const GUID& container, IWICBitmapEncoder** encoder);
HRESULT create_frame_encode(IWICBitmapEncoder* owner, const encoder_registration& codec,
                            IWICBitmapFrameEncode** frame);
HRESULT create_format_converter(IWICFormatConverter** converter);
HRESULT create_scaler(IWICBitmapScaler** scaler);
HRESULT create_clipper(IWICBitmapClipper** clipper);
HRESULT create_component_info(const GUID& component, IWICComponentInfo** info);

// Encoder options: a bag holding the options a container format knows, and
// reading them back (from any IPropertyBag2; names it lacks keep defaults).
HRESULT create_encoder_options(const GUID& container, IPropertyBag2** bag);
HRESULT read_encode_options(IPropertyBag2* bag, const GUID& container, encode_options& options);

// Called by a frame encoder on Commit: hands the encoded bytes to its
// encoder, which writes them to its stream.
HRESULT encoder_write_frame(IWICBitmapEncoder* owner, const byte_vector& bytes);

// Bits per pixel of a known format; WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT else.
HRESULT format_bits(const GUID& format, UINT& bits);

inline std::uint64_t row_bytes(std::uint64_t width, UINT bits) { return (width * bits + 7) / 8; }

// Row stride of the layer's own buffers: whole 32-bit words.
inline std::uint64_t aligned_stride(std::uint64_t width, UINT bits) {
  return (row_bytes(width, bits) + 3) & ~std::uint64_t{3};
}

// Validates a CopyPixels request on an image of width x height in a format
// of `bits` per pixel. rect null = whole image. Answers S_OK with the
// effective rectangle, S_FALSE when it is empty (nothing to copy), or
// E_INVALIDARG / WINCODEC_ERR_INSUFFICIENTBUFFER.
HRESULT check_copy(UINT width, UINT height, UINT bits, const WICRect* rect, UINT stride, UINT buffer_size,
                   const BYTE* buffer, WICRect& out);

// True when r lies inside a width x height image (and is not negative).
bool rect_inside(const WICRect& r, UINT width, UINT height);

// Copies rectangle r of src (already checked) to dst rows of `stride`.
void copy_rect(const pixel_view& src, const WICRect& r, UINT bits, BYTE* dst, std::size_t stride);

// The palette of a source, empty when it has none.
HRESULT source_palette(IWICBitmapSource* source, std::vector<WICColor>& colors);
// Colors held by any IWICPalette.
HRESULT palette_colors(IWICPalette* palette, std::vector<WICColor>& colors);

// Pulls rectangle r of any source into `out` (its own format, aligned rows,
// palette included).
HRESULT pull_pixels(IWICBitmapSource* source, const WICRect& r, pixel_buffer& out);

// The whole of a source as a view: its own memory when it lends it,
// otherwise pulled into `storage`.
HRESULT view_source(IWICBitmapSource* source, pixel_buffer& storage, pixel_view& view);

// Converts rectangle r (not empty) of a source in format `from` to `to`,
// into rows of `stride` at dst (dst_size bytes), pulling a strip of rows at
// a time to bound the temporary copy.
HRESULT convert_in_strips(IWICBitmapSource* source, const GUID& from, const WICRect& r, const GUID& to,
                          BYTE* dst, std::size_t stride, std::size_t dst_size);

// Allocates a zero-filled buffer for width x height pixels of `format`.
HRESULT make_buffer(UINT width, UINT height, const GUID& format, pixel_buffer& out);

}  // namespace platform::imaging
