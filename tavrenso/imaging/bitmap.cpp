/*
 * Wraps an imaging-component bitmap held in image_. Loading through a decoder, format conversion,
 * scaling and clipping each build a new in-memory copy through _CopyFrom, which replaces image_
 * only when the copy succeeded. Decoder refusals tied to the platform's size limits become worded
 * errors in check_load_result, and any other failure becomes hresult_error. Every change is
 * guarded by the lock flag. Saving goes either through an imaging encoder over a stream, or, for
 * image_type_own_png, through the vexlin writer fed from a locked 32-bit RGBA copy.
 */
#include "tavrenso/imaging/bitmap.h"

#include <cstring>

#include "platform/kernel.h"
#include "tavrenso/imaging/bitmap_lock.h"
#include "tavrenso/system/error.h"
#include "tavrenso/system/file.h"
#include "tavrenso/system/file_stream.h"
#include "tavrenso/vexlin/png_image.h"

namespace tavrenso {
namespace _win {

namespace {

void throw_if_failed(HRESULT hr) {
  if (FAILED(hr)) throw hresult_error(hr);
}

// WIC rectangles are signed.
INT clamp_int(std::uint32_t v) { return v > 0x7FFFFFFFu ? 0x7FFFFFFF : INT(v); }

// Passed to test_file_status so that a path that is not a regular file fails before any stream is
// opened.
constexpr std::uint16_t regular_file_mask = 8;

}  // namespace

const char* const image_too_large_text = "an image may hold at most 268435456 pixels (16384 x 16384)";
// This fails the build if the platform limit changes while the text still names the old number.
static_assert(platform::max_image_pixels == 268435456, "the text names the limit");

bool image_size_allowed(std::uint32_t width, std::uint32_t height) {
  // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32-bit arithmetic and pass
  // the check.
  return std::uint64_t{width} * height <= platform::max_image_pixels;
}

void check_image_size(std::uint32_t width, std::uint32_t height) {
  check_or_throw(image_size_allowed(width, height), image_too_large_text);
}

const char* const file_too_large_text =
    "an image file may hold at most 536870912 pixels in all its images (2 x 16384 x 16384)";
static_assert(platform::max_file_pixels == 536870912, "the text names the limit");

const char* const jpeg_scans_text =
    "a JPEG file may hold at most 256 scans, covering at most 268435456 blocks of 8 x 8 pixels in all";
static_assert(platform::max_jpeg_scans == 256 && platform::max_jpeg_scan_blocks == 268435456,
              "the text names the limits");

// The decoders' refusals of what a file would cost, in words.
const struct {
  // The decoder result that marks this refusal; it is matched exactly.
  HRESULT code;
  const char* text;
} load_refusals[] = {
    {WINCODEC_ERR_IMAGESIZEOUTOFRANGE, image_too_large_text},
    {platform::E_SHARED_IMAGE_DATA, "an image file may not store two images, strips or tiles in the same bytes"},
    {platform::E_FILE_PIXELS, file_too_large_text},
    {platform::E_JPEG_SCANS, jpeg_scans_text},
};

// The table is searched first so that its codes get their worded text; any other failure becomes
// hresult_error, and a success returns.
void check_load_result(HRESULT hr) {
  for (const auto& refusal : load_refusals)
    if (hr == refusal.code) throw win_os_error(refusal.text);
  throw_if_failed(hr);
}

// The stream is read-only and denies writes by others while open; the returned decoder keeps it,
// which lets split_icon load every frame from one open file.
_detail::com_ptr<IWICBitmapDecoder> open_decoder(IWICImagingFactory* fac, const wpath_t& path) {
  _detail::com_ptr<IStream> stream;
  throw_if_failed(SHCreateStreamOnFileEx(path.text().c_str(), STGM_READ | STGM_SHARE_DENY_WRITE,
                                         FILE_ATTRIBUTE_NORMAL, FALSE, nullptr, stream.put()));
  _detail::com_ptr<IWICBitmapDecoder> decoder;
  check_load_result(
      fac->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put()));
  return decoder;
}

// The bitmap starts on the other's factory, then the copy assignment makes the deep copy of its
// image.
WICBitmap::WICBitmap(const WICBitmap& other) : WICBase(other.factory_) { *this = other; }

// This is static so that one bitmap can check another's flag, as scaled_together and
// _TakeFactoryOf do; it throws when the flag is set.
void WICBitmap::_CheckIsLocked(bool locked) {
  check_or_throw(!locked, "'WICBitmap::_CheckIsLocked' failed while: (!locked) == false");
}

HRESULT WICBitmap::_CopyFrom(IWICImagingFactory* fac, IWICBitmapSource* source) {
  // A null factory or source returns E_FAIL and leaves image_ as it was.
  if (!fac || !source) return E_FAIL;
  _detail::com_ptr<IWICBitmap> copy;
  // WICBitmapCacheOnLoad reads all pixels now, so the copy no longer depends on the scaler,
  // clipper, converter or frame it came from.
  const HRESULT hr = fac->CreateBitmapFromSource(source, WICBitmapCacheOnLoad, copy.put());
  if (SUCCEEDED(hr)) image_ = std::move(copy);
  return hr;
}

void WICBitmap::create(std::uint32_t width, std::uint32_t height, REFWICPixelFormatGUID format) {
  // A zero side leaves the bitmap untouched, without even the lock check.
  if (width == 0 || height == 0) return;
  _CheckIsLocked(locked_);
  IWICImagingFactory* fac = factory();
  _detail::com_ptr<IWICBitmap> created;
  throw_if_failed(fac->CreateBitmap(width, height, format, WICBitmapCacheOnLoad, created.put()));
  image_ = std::move(created);
}

void WICBitmap::_LoadFromFile(const wpath_t& path, std::uint32_t frame) {
  _CheckIsLocked(locked_);
  IWICImagingFactory* fac = factory();
  check_or_throw(fac != 0, "'WICBitmap::_LoadFromFile' failed while: (fac != 0) == false");
  // A missing file or a directory fails before any stream is opened.
  if (!test_file_status(path, regular_file_mask)) throw hresult_error(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));

  // The decoder and its stream are released once this statement ends, after the frame has been
  // copied into memory.
  _LoadFromDecoder(open_decoder(fac, path).get(), frame);
}

void WICBitmap::_LoadFromDecoder(IWICBitmapDecoder* decoder, std::uint32_t frame) {
  _CheckIsLocked(locked_);
  IWICImagingFactory* fac = factory();
  check_or_throw(fac != 0, "'WICBitmap::_LoadFromFile' failed while: (fac != 0) == false");
  UINT count = 0;
  throw_if_failed(decoder->GetFrameCount(&count));
  // A decoder with no frames has no last frame to fall back to.
  check_or_throw(count != 0, "'WICBitmap::_LoadFromFile' failed while: (count != 0) == false");
  _detail::com_ptr<IWICBitmapFrameDecode> source;
  // The index is clamped: with 3 frames, a request for frame 7 loads frame 2.
  check_load_result(decoder->GetFrame(frame < count ? frame : count - 1, source.put()));
  throw_if_failed(_CopyFrom(fac, source.get()));
}

bitmap_size_t WICBitmap::size() const {
  bitmap_size_t result(0, 0);
  // An empty bitmap reports 0 x 0 without the lock check.
  if (!image_) return result;
  _CheckIsLocked(locked_);
  throw_if_failed(image_->GetSize(&result.first, &result.second));
  return result;
}

pixel_format_t WICBitmap::pixel_format() const {
  if (!image_) return 0;
  _CheckIsLocked(locked_);
  WICPixelFormatGUID format = {};
  throw_if_failed(image_->GetPixelFormat(&format));
  return _GetPixelFormatId(format);
}

std::uint32_t WICBitmap::bits_per_pixel() const {
  if (!image_) return 0;
  _CheckIsLocked(locked_);
  WICPixelFormatGUID format = {};
  throw_if_failed(image_->GetPixelFormat(&format));
  return _GetBitsPerPixel(factory(), format);
}

void WICBitmap::_SetFormat(REFWICPixelFormatGUID format, std::uint32_t dither, std::uint32_t palette) {
  if (!image_) return;
  WICPixelFormatGUID source_format = {};
  // Already in that format: nothing to do, even under a lock.
  const HRESULT format_hr = image_->GetPixelFormat(&source_format);
  if (SUCCEEDED(format_hr) && std::memcmp(&source_format, &format, sizeof(GUID)) == 0) return;
  _CheckIsLocked(locked_);
  IWICImagingFactory* fac = factory();

  // A failed format query is thrown only here, after the lock check.
  throw_if_failed(format_hr);
  _detail::com_ptr<IWICFormatConverter> converter;
  throw_if_failed(fac->CreateFormatConverter(converter.put()));
  BOOL can_convert_pixel_format = FALSE;
  throw_if_failed(converter->CanConvert(source_format, format, &can_convert_pixel_format));
  check_or_throw(can_convert_pixel_format == 1,
                 "'WICBitmap::_SetFormat' failed while: (can_convert_pixel_format == 1) == false");

  const std::uint32_t target_bits = _GetBitsPerPixel(fac, format);
  const WICBitmapPaletteType palette_type = _GetPaletteType(target_bits, palette);
  WICBitmapDitherType dither_type = WICBitmapDitherTypeNone;
  // Error diffusion is chosen only when dither is 0 and the target has at most 8 bits per pixel,
  // as in a 32-bit to 8-bit conversion; deeper targets are never dithered.
  if (dither == 0 && target_bits <= 8) dither_type = WICBitmapDitherTypeErrorDiffusion;

  throw_if_failed(converter->Initialize(image_.get(), format, dither_type, nullptr, 0.0, palette_type));
  throw_if_failed(_CopyFrom(fac, converter.get()));
}

void WICBitmap::_TakeFactoryOf(const WICBitmap& other) {
  _CheckIsLocked(locked_);
  _CheckIsLocked(other.locked_);
  // This image is released before the copy is made, so when operator= fails in _CopyFrom the
  // bitmap is left empty.
  image_.reset();
  // Called for the check it makes; its value is discarded.
  other.factory();
  factory_ = other.factory_;
}

WICBitmap& WICBitmap::operator=(const WICBitmap& other) {
  // Without this guard, _TakeFactoryOf would release the very image about to be copied.
  if (&other == this) return *this;
  _TakeFactoryOf(other);
  if (!other.image_) return *this;
  throw_if_failed(_CopyFrom(factory(), other.image_.get()));
  return *this;
}

WICBitmap& WICBitmap::operator=(WICBitmap&& other) {
  if (&other == this) return *this;
  _TakeFactoryOf(other);
  image_ = std::move(other.image_);
  return *this;
}

void WICBitmap::scale(std::uint32_t width, std::uint32_t height, std::uint32_t mode) {
  // Zero sides or an empty bitmap are ignored; mode is mapped by _GetInterpolationMode.
  if (!image_ || width == 0 || height == 0) return;
  _CheckIsLocked(locked_);
  IWICImagingFactory* fac = factory();
  _detail::com_ptr<IWICBitmapScaler> scaler;
  throw_if_failed(fac->CreateBitmapScaler(scaler.put()));
  throw_if_failed(scaler->Initialize(image_.get(), width, height, _GetInterpolationMode(mode)));
  throw_if_failed(_CopyFrom(fac, scaler.get()));
}

std::vector<WICBitmap> WICBitmap::scaled_together(const std::vector<scale_job>& jobs, std::uint32_t mode) {
  // All scalers are set up first, so a job without an image or with a zero side throws before any
  // bitmap is made.
  std::vector<_detail::com_ptr<IWICBitmapScaler>> scalers(jobs.size());
  std::vector<IWICBitmapScaler*> sources;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const WICBitmap& bitmap = *jobs[i].bitmap;
    _CheckIsLocked(bitmap.locked_);
    check_or_throw(bitmap.image_ && jobs[i].size.first != 0 && jobs[i].size.second != 0,
                   "'WICBitmap::scaled_together' failed while: (an image and a size) == false");
    throw_if_failed(bitmap.factory()->CreateBitmapScaler(scalers[i].put()));
    throw_if_failed(scalers[i]->Initialize(bitmap.image_.get(), jobs[i].size.first, jobs[i].size.second,
                                           _GetInterpolationMode(mode)));
    sources.push_back(scalers[i].get());
  }
  // Filled by create_scaled_bitmaps with one bitmap per scaler, in job order.
  std::vector<IWICBitmap*> made(jobs.size(), nullptr);
  throw_if_failed(platform::create_scaled_bitmaps(static_cast<UINT>(jobs.size()), sources.data(), made.data()));
  std::vector<WICBitmap> results;
  results.reserve(jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    // Each result lives on the factory of the bitmap it was scaled from.
    results.emplace_back(jobs[i].bitmap->factory_);
    *results.back().image_.put() = made[i];  // owned from here on
  }
  return results;
}

void WICBitmap::clip(std::uint32_t left, std::uint32_t top, std::uint32_t width, std::uint32_t height) {
  if (!image_ || width == 0 || height == 0) return;
  _CheckIsLocked(locked_);
  IWICImagingFactory* fac = factory();
  _detail::com_ptr<IWICBitmapClipper> clipper;
  throw_if_failed(fac->CreateBitmapClipper(clipper.put()));
  // WICRect holds signed ints, so each value over 2147483647 is clamped to it.
  const WICRect rect = {clamp_int(left), clamp_int(top), clamp_int(width), clamp_int(height)};
  throw_if_failed(clipper->Initialize(image_.get(), &rect));
  throw_if_failed(_CopyFrom(fac, clipper.get()));
}

void WICBitmap::_SaveToFile(const wpath_t& path, image_type_t type, encoder_options_t options, const char* cookie) {
  if (!image_) return;
  _CheckIsLocked(locked_);
  // Types above image_type_private never reach an encoder; any of them other than
  // image_type_own_png returns having written nothing.
  if (type > image_type_private) {
    if (type == image_type_own_png) _SaveToPNG(path);
    return;
  }
  check_or_throw(factory() != 0, "'WICBitmap::_SaveToFile' failed while: (fac != 0) == false");
  // Released after the encoder, which closes the file.
  _detail::com_ptr<IStream> stream;
  // STGM_CREATE with TRUE as the create flag makes a new file at path or empties an existing one.
  throw_if_failed(SHCreateStreamOnFileEx(path.text().c_str(), STGM_WRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE,
                                         FILE_ATTRIBUTE_NORMAL, TRUE, nullptr, stream.put()));
  _Encode(stream.get(), type, options, cookie);
}

void WICBitmap::_SaveToFile(std::FILE* file, image_type_t type, encoder_options_t options, const char* cookie) {
  if (!image_) return;
  _CheckIsLocked(locked_);
  if (type > image_type_private) {
    if (type == image_type_own_png)
      _SaveToPNG([file](vexlin::png_image& png) {
        vexlin::png_image::_SavePNG(file, &png, png.image(), 0, 0, 0, 0);
      });
    return;
  }
  check_or_throw(factory() != 0, "'WICBitmap::_SaveToFile' failed while: (fac != 0) == false");
  // The wrapping stream lives until _Encode returns, through both commits.
  _Encode(write_stream_on(file).get(), type, options, cookie);
}

// The order of calls is needed: the encoder is initialised on the stream, the frame is created
// with its option bag, options fill the bag before frame->Initialize reads it, then size, format
// and pixels are set, and the frame is committed before the encoder.
void WICBitmap::_Encode(IStream* stream, image_type_t type, encoder_options_t options, const char* cookie) {
  IWICImagingFactory* fac = factory();
  // Released in reverse: option bag, frame, encoder.
  _detail::com_ptr<IWICBitmapEncoder> encoder;
  _detail::com_ptr<IWICBitmapFrameEncode> frame;
  _detail::com_ptr<IPropertyBag2> bag;
  throw_if_failed(fac->CreateEncoder(_GetContainerFormat(type), nullptr, encoder.put()));
  throw_if_failed(encoder->Initialize(stream, WICBitmapEncoderNoCache));
  throw_if_failed(encoder->CreateNewFrame(frame.put(), bag.put()));
  // A null options leaves the encoder's defaults; otherwise its failure ends the save.
  if (options) throw_if_failed(options(bag.get(), cookie));
  throw_if_failed(frame->Initialize(bag.get()));
  const bitmap_size_t dims = size();
  throw_if_failed(frame->SetSize(dims.first, dims.second));
  WICPixelFormatGUID format = {};
  throw_if_failed(image_->GetPixelFormat(&format));
  // The frame is offered the image's own pixel format.
  throw_if_failed(frame->SetPixelFormat(&format));
  WICRect rect = {0, 0, clamp_int(dims.first), clamp_int(dims.second)};
  // The rectangle covers the whole image, its sides clamped for the signed WICRect.
  throw_if_failed(frame->WriteSource(image_.get(), &rect));
  throw_if_failed(frame->Commit());
  throw_if_failed(encoder->Commit());
}

void WICBitmap::_SaveToPNG(const wpath_t& path) {
  _SaveToPNG([&path](vexlin::png_image& png) {
    vexlin::png_image::SavePNG(path.text().c_str(), &png, png.image(), 0, 0, 0, 0);
  });
}

void WICBitmap::_SaveToPNG(const std::function<void(vexlin::png_image&)>& save) {
  factory();
  WICBitmap working(factory_);
  // This bitmap is used as it is when it already holds 32-bit RGBA; otherwise a converted copy is
  // used, so the caller's image keeps its format.
  WICBitmap* used = this;
  if (pixel_format() != pixel_format_32bpp_rgba) {
    working = *this;
    working._SetFormat(_GetPixelFormatGUID(pixel_format_32bpp_rgba), 0, 0);
    used = &working;
  }
  const bitmap_size_t dims = used->size();
  // The lock holds the pixels while png points at them, until save returns.
  WICBitmapLock lock(used, true, 2);
  vexlin::png_image png;
  // The record is cleared before assign so it starts empty, and again after save, while the lock
  // still holds the buffer.
  vexlin::png_image::release(png.image());
  // The row stride comes from the lock, so padded rows are read as they lie in memory.
  vexlin::png_image::assign(dims.first, dims.second, std::int32_t(lock.stride()), 8, 6, lock.data(),
                            lock.buffer_size(), png.image());
  save(png);
  vexlin::png_image::release(png.image());
}

}  // namespace _win
}  // namespace tavrenso
