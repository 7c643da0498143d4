// One frame being encoded: pixels gather in memory in the format the codec
// writes, and Commit encodes them and hands the bytes to the encoder.
#include <cmath>
#include <cstring>
#include <mutex>

#include "imaging/objects.h"
#include "imaging/pixels/convert.h"
#include "imaging/pixels/pixel_formats.h"

namespace platform::imaging {
namespace {

// Collects one frame's pixels in memory, then encodes them. Initialize must come first; SetSize,
// SetResolution and SetPixelFormat work only until the first write, which allocates frame_ at the
// chosen size and format. WritePixels and WriteSource append rows in order, counted by lines_, and
// Commit needs all height_ rows. It then encodes them with the codec and passes the bytes to the
// owning encoder through encoder_write_frame.
class frame_encode final : public com::unknown_impl<IWICBitmapFrameEncode> {
 public:
  // The owner is kept because Commit writes through it.
  frame_encode(IWICBitmapEncoder* owner, const encoder_registration& codec)
      : owner_(ref<IWICBitmapEncoder>::borrow(owner)), codec_(codec) {}

  HRESULT Initialize(IPropertyBag2* options) override {
    std::lock_guard<std::mutex> hold(mutex_);
    if (initialized_) return WINCODEC_ERR_WRONGSTATE;
    // Options are read for this codec's container into options_.
    HRESULT hr = com::guarded([&] { return read_encode_options(options, *codec_.container, options_); });
    if (FAILED(hr)) return hr;
    initialized_ = true;
    return S_OK;
  }

  HRESULT SetSize(UINT width, UINT height) override {
    std::lock_guard<std::mutex> hold(mutex_);
    HRESULT hr = can_configure();
    if (FAILED(hr)) return hr;
    // Both sides are capped at 0x7FFFFFFF, the same bound used for frames and source rects.
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return E_INVALIDARG;
    width_ = width;
    height_ = height;
    return S_OK;
  }

  HRESULT SetResolution(double dpi_x, double dpi_y) override {
    std::lock_guard<std::mutex> hold(mutex_);
    HRESULT hr = can_configure();
    if (FAILED(hr)) return hr;
    // The values are checked and then dropped.
    if (!(dpi_x > 0) || !(dpi_y > 0) || !std::isfinite(dpi_x) || !std::isfinite(dpi_y)) return E_INVALIDARG;
    return S_OK;  // the codecs write their own default resolution
  }

  HRESULT SetPixelFormat(WICPixelFormatGUID* format) override {
    if (format == nullptr) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(mutex_);
    HRESULT hr = can_configure();
    if (FAILED(hr)) return hr;
    return com::guarded([&]() -> HRESULT {
      // The codec may substitute a format, which is written back to the caller and must be known
      // to format_bits.
      GUID nearest = codec_.nearest_format(*format);
      UINT bits = 0;
      HRESULT known = format_bits(nearest, bits);
      if (FAILED(known)) return known;
      format_ = nearest;
      format_set_ = true;
      *format = nearest;
      return S_OK;
    });
  }

  HRESULT SetPalette(IWICPalette* palette) override {
    if (palette == nullptr) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(mutex_);
    if (!initialized_) return WINCODEC_ERR_NOTINITIALIZED;
    if (done_) return WINCODEC_ERR_WRONGSTATE;
    // Unlike size and format, a palette may still be set after writing starts, up to Commit.
    return com::guarded([&] { return palette_colors(palette, palette_); });
  }

  HRESULT WritePixels(UINT line_count, UINT stride, UINT buffer_size, BYTE* pixels) override {
    std::lock_guard<std::mutex> hold(mutex_);
    return com::guarded([&]() -> HRESULT {
      // start_writing fails unless size and format were already set; WritePixels takes no
      // defaults.
      HRESULT hr = start_writing();
      if (FAILED(hr)) return hr;
      if (line_count == 0) return S_OK;
      // lines_ never exceeds height_, so the subtraction cannot wrap: with height 100 and 90 lines
      // written, 20 more lines are refused.
      if (line_count > height_ - lines_) return E_INVALIDARG;
      WICRect r;
      // check_copy validates the caller's stride and buffer for line_count full rows.
      hr = check_copy(width_, line_count, bits_, nullptr, stride, buffer_size, pixels, r);
      if (FAILED(hr)) return hr;
      const std::size_t row = static_cast<std::size_t>(row_bytes(width_, bits_));
      // The rows are copied one at a time because the caller's stride may differ from
      // frame_.stride; only each row's pixel bytes are copied.
      for (UINT y = 0; y < line_count; ++y)
        std::memcpy(row_at(lines_ + y), pixels + std::size_t(y) * stride, row);
      lines_ += line_count;
      return S_OK;
    });
  }

  HRESULT WriteSource(IWICBitmapSource* source, WICRect* rect) override {
    if (source == nullptr) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(mutex_);
    return com::guarded([&]() -> HRESULT {
      if (!initialized_) return WINCODEC_ERR_NOTINITIALIZED;
      if (done_) return WINCODEC_ERR_WRONGSTATE;
      UINT src_width = 0, src_height = 0;
      GUID src_format;
      HRESULT hr = source->GetSize(&src_width, &src_height);
      if (SUCCEEDED(hr)) hr = source->GetPixelFormat(&src_format);
      if (FAILED(hr)) return hr;
      WICRect r{0, 0, INT(src_width), INT(src_height)};
      if (rect != nullptr) r = *rect;
      if (src_width > 0x7FFFFFFFu || src_height > 0x7FFFFFFFu || !rect_inside(r, src_width, src_height) ||
          r.Width == 0 || r.Height == 0)
        return E_INVALIDARG;
      // Size and format not given yet come from the source.
      if (width_ == 0) {
        width_ = UINT(r.Width);
        height_ = UINT(r.Height);
      }
      if (!format_set_) {
        format_ = codec_.nearest_format(src_format);
        format_set_ = true;
      }
      // Each source rect must span the full frame width and fit in the rows still free.
      if (UINT(r.Width) != width_ || UINT(r.Height) > height_ - lines_) return E_INVALIDARG;
      hr = start_writing();
      if (FAILED(hr)) return hr;
      // An indexed target without a palette takes the source's palette.
      if (is_indexed_format(format_) && palette_.empty()) {
        hr = source_palette(source, palette_);
        if (FAILED(hr)) return hr;
      }
      const std::size_t stride = frame_.stride;
      if (src_format == format_) {
        // The source writes straight into frame_ from row lines_ onward, using the frame's stride.
        hr = source->CopyPixels(&r, UINT(stride), UINT(stride * UINT(r.Height)), row_at(lines_));
      } else {
        if (!can_convert(src_format, format_)) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
        // Formats that differ are converted a strip at a time straight into frame_.
        hr = convert_in_strips(source, src_format, r, format_, row_at(lines_), stride, stride * std::size_t(r.Height));
      }
      if (FAILED(hr)) return hr;
      lines_ += UINT(r.Height);
      return S_OK;
    });
  }

  HRESULT Commit() override {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!initialized_) return WINCODEC_ERR_NOTINITIALIZED;
    // All height_ rows must be written before the frame can encode.
    if (done_ || !writing_ || lines_ != height_) return WINCODEC_ERR_WRONGSTATE;
    return com::guarded([&]() -> HRESULT {
      // A failed commit is not retried: the stream may hold part of the file.
      done_ = true;
      pixel_view view = view_of(frame_);
      view.palette = palette_.empty() ? nullptr : palette_.data();
      view.palette_size = static_cast<std::uint32_t>(palette_.size());
      byte_vector bytes;
      HRESULT hr = codec_.encode(view, options_, bytes);
      if (FAILED(hr)) return hr;
      // The pixels are freed before the bytes are written.
      frame_ = pixel_buffer{};  // the pixels are no longer needed
      // The encoder writes the bytes to its stream and records the frame as written.
      return encoder_write_frame(owner_.get(), bytes);
    });
  }

 private:
  // Configuration is only allowed before the first write fixes the frame.
  HRESULT can_configure() const {
    if (!initialized_) return WINCODEC_ERR_NOTINITIALIZED;
    if (writing_ || done_) return WINCODEC_ERR_WRONGSTATE;
    return S_OK;
  }

  // Fixes size and format and allocates the frame on the first write.
  HRESULT start_writing() {
    if (!initialized_) return WINCODEC_ERR_NOTINITIALIZED;
    // A missing size or format is a state error, not an argument error.
    if (done_ || width_ == 0 || !format_set_) return WINCODEC_ERR_WRONGSTATE;
    if (writing_) return S_OK;
    // bits_ is set here and used by WritePixels to check buffers; frame_ is allocated once, at
    // full height.
    HRESULT hr = format_bits(format_, bits_);
    if (SUCCEEDED(hr)) hr = make_buffer(width_, height_, format_, frame_);
    if (FAILED(hr)) return hr;
    writing_ = true;
    return S_OK;
  }

  // Rows are addressed with the stride that make_buffer chose for frame_.
  BYTE* row_at(UINT y) { return frame_.pixels.data() + std::size_t(y) * frame_.stride; }

  std::mutex mutex_;
  ref<IWICBitmapEncoder> owner_;
  const encoder_registration& codec_;
  encode_options options_;
  bool initialized_ = false;
  bool writing_ = false;
  bool done_ = false;
  UINT width_ = 0, height_ = 0, lines_ = 0, bits_ = 0;
  GUID format_ = GUID_WICPixelFormatDontCare;
  bool format_set_ = false;
  std::vector<WICColor> palette_;
  pixel_buffer frame_;
};

}  // namespace

HRESULT create_frame_encode(IWICBitmapEncoder* owner, const encoder_registration& codec,
                            IWICBitmapFrameEncode** frame) {
  *frame = nullptr;
  return com::guarded([&]() -> HRESULT {
    *frame = new frame_encode(owner, codec);
    return S_OK;
  });
}

}  // namespace platform::imaging
