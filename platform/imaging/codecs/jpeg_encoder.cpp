// JPEG encoding through libjpeg into memory: 8bppGray or 24bppBGR frames,
// quality from the "ImageQuality" option (0..1).
//
// As in the decoder, libjpeg's errors leave through longjmp: the functions
// in between hold no C++ objects with destructors, and the output vector is
// built before setjmp and grown only in noexcept callbacks.
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

// jpeglib.h first: jerror.h's message numbers depend on jconfig.h.
#include <jpeglib.h>
#include <jerror.h>

#include "imaging/codecs/codec.h"
#include "imaging/codecs/jpeg_glue.h"
#include "imaging/pixels/pixel_formats.h"

namespace platform::imaging {
namespace {

constexpr std::uint32_t max_jpeg_side = 65500;  // JPEG_MAX_DIMENSION
constexpr std::size_t first_block = 64 * 1024;

using codec_detail::jpeg_errors;
using codec_detail::leave_jpeg;

void on_error(j_common_ptr cinfo) {
  leave_jpeg(cinfo, cinfo->err->msg_code == JERR_OUT_OF_MEMORY ? E_OUTOFMEMORY : E_FAIL);
}
void on_message(j_common_ptr, int) {}

struct vector_destination {
  jpeg_destination_mgr mgr;  // first member: libjpeg hands back a pointer to it
  byte_vector* out;
};

bool resize_to(byte_vector& v, std::size_t n) noexcept {
  try {
    v.resize(n);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void init_destination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<vector_destination*>(cinfo->dest);
  if (!resize_to(*dest->out, first_block)) leave_jpeg(reinterpret_cast<j_common_ptr>(cinfo), E_OUTOFMEMORY);
  dest->mgr.next_output_byte = dest->out->data();
  dest->mgr.free_in_buffer = dest->out->size();
}

boolean empty_buffer(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<vector_destination*>(cinfo->dest);
  const std::size_t used = dest->out->size();  // libjpeg only calls this when the buffer is full
  if (!resize_to(*dest->out, used * 2)) leave_jpeg(reinterpret_cast<j_common_ptr>(cinfo), E_OUTOFMEMORY);
  dest->mgr.next_output_byte = dest->out->data() + used;
  dest->mgr.free_in_buffer = dest->out->size() - used;
  return TRUE;
}

void term_destination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<vector_destination*>(cinfo->dest);
  dest->out->resize(dest->out->size() - dest->mgr.free_in_buffer);  // shrinks: no allocation
}

bool is_gray(const GUID& f) {
  const pixel_format_info* info = find_pixel_format(f);
  return info && info->layout == pixel_layout::gray;
}

GUID nearest(const GUID& requested) {
  return is_gray(requested) ? GUID_WICPixelFormat8bppGray : GUID_WICPixelFormat24bppBGR;
}

HRESULT compress(const pixel_view& frame, int components, int quality, byte_vector& out) {
  jpeg_compress_struct cinfo;
  jpeg_errors err;
  vector_destination dest;
  std::memset(&cinfo, 0, sizeof cinfo);
  std::memset(&dest, 0, sizeof dest);
  cinfo.err = init_jpeg_errors(err, on_error, on_message, E_FAIL);
  dest.mgr.init_destination = init_destination;
  dest.mgr.empty_output_buffer = empty_buffer;
  dest.mgr.term_destination = term_destination;
  dest.out = &out;

  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return err.failure;
  }
  jpeg_create_compress(&cinfo);
  cinfo.dest = &dest.mgr;
  cinfo.image_width = frame.width;
  cinfo.image_height = frame.height;
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // libjpeg does not write through the row pointer.
    JSAMPROW row = const_cast<JSAMPROW>(frame.pixels + std::size_t{cinfo.next_scanline} * frame.stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return S_OK;
}

HRESULT encode(const pixel_view& frame, const encode_options& options, byte_vector& out) {
  int components = 0;
  if (frame.format == GUID_WICPixelFormat8bppGray)
    components = 1;
  else if (frame.format == GUID_WICPixelFormat24bppBGR)
    components = 3;
  else
    return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  if (frame.width == 0 || frame.height == 0 || !frame.pixels ||
      frame.stride < std::size_t{frame.width} * components)
    return E_INVALIDARG;
  if (frame.width > max_jpeg_side || frame.height > max_jpeg_side) return WINCODEC_ERR_IMAGESIZEOUTOFRANGE;
  const float q = options.jpeg_quality;
  if (!(q >= 0.0f && q <= 1.0f)) return E_INVALIDARG;
  const int quality = std::clamp(static_cast<int>(std::lround(q * 100.0f)), 1, 100);

  byte_vector bytes;
  const HRESULT hr = compress(frame, components, quality, bytes);
  if (SUCCEEDED(hr)) out = std::move(bytes);
  return hr;
}

}  // namespace

const encoder_registration jpeg_encoder{&GUID_ContainerFormatJpeg, nearest, encode};

}  // namespace platform::imaging
