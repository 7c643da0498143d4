// JPEG decoding through libjpeg, from memory: grey -> 8bppGray, colour ->
// 24bppBGR, CMYK/YCCK -> 32bppCMYK (0 = no ink), baseline and progressive.
//
// libjpeg reports errors through a callback that must not return; we leave
// it with longjmp. The functions between setjmp and libjpeg therefore hold
// no C++ objects with destructors, and everything that may throw runs in
// noexcept helpers that report failure by value.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

// jpeglib.h first: jerror.h's message numbers depend on jconfig.h.
#include <jpeglib.h>
#include <jerror.h>

#include "imaging/codecs/codec.h"
#include "imaging/codecs/frame_memory.h"
#include "imaging/codecs/jpeg_glue.h"

namespace platform::imaging {
namespace {

using codec_detail::jpeg_errors;
using codec_detail::leave_jpeg;

struct error_state {
  jpeg_errors errors;  // first member: cinfo.err points at it
  bool header_read;
};

error_state& state_of(j_common_ptr cinfo) { return *reinterpret_cast<error_state*>(cinfo->err); }

HRESULT code_for(const error_state& st) {
  switch (st.errors.mgr.msg_code) {
    case JERR_OUT_OF_MEMORY:
    case JERR_NO_BACKING_STORE:  // over max_memory_to_use
      return E_OUTOFMEMORY;
    default:
      return st.header_read ? WINCODEC_ERR_BADIMAGE : WINCODEC_ERR_BADHEADER;
  }
}

void on_error(j_common_ptr cinfo) { leave_jpeg(cinfo, code_for(state_of(cinfo))); }

// Warnings stay silent. Those that mean pixel data is missing or garbled
// are errors for us: libjpeg would fill the gap with grey and call it a
// success. Stray bytes between segments and odd progressions are tolerated.
bool data_lost(int code) {
  switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
      return true;
    default:
      return false;
  }
}

void on_message(j_common_ptr cinfo, int level) {
  if (level < 0 && data_lost(cinfo->err->msg_code)) {
    error_state& st = state_of(cinfo);
    leave_jpeg(cinfo, st.header_read ? WINCODEC_ERR_BADIMAGE : WINCODEC_ERR_BADHEADER);
  }
}

// Every scan is a pass over the blocks of its components, and a file may
// hold many in few bytes. libjpeg calls the monitor before it reads each
// stretch of input, so a scan is counted, and refused over the bounds
// (E_JPEG_SCANS), once its header is read and before its data is.
struct scan_count {
  jpeg_progress_mgr mgr;  // first member: cinfo.progress points at it
  int scan;               // the last scan counted
  std::uint64_t blocks;   // 8x8 blocks of the scans counted
};

void on_progress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  auto* count = reinterpret_cast<scan_count*>(d->progress);
  if (d->input_scan_number == count->scan) return;
  count->scan = d->input_scan_number;
  for (int i = 0; i < d->comps_in_scan; ++i)
    count->blocks += std::uint64_t{d->cur_comp_info[i]->width_in_blocks} * d->cur_comp_info[i]->height_in_blocks;
  if (count->scan > max_jpeg_scans || count->blocks > max_jpeg_scan_blocks) leave_jpeg(cinfo, E_JPEG_SCANS);
}

// Everything between setjmp and the library calls; POD locals only.
HRESULT decode_body(jpeg_decompress_struct& cinfo, error_state& err, bool header_only,
                    pixel_buffer& out) {
  jpeg_read_header(&cinfo, TRUE);
  err.header_read = true;

  GUID format;
  int components;
  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
      cinfo.out_color_space = JCS_GRAYSCALE;
      format = GUID_WICPixelFormat8bppGray;
      components = 1;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      cinfo.out_color_space = JCS_CMYK;
      format = GUID_WICPixelFormat32bppCMYK;
      components = 4;
      break;
    default:
      cinfo.out_color_space = JCS_EXT_BGR;
      format = GUID_WICPixelFormat24bppBGR;
      components = 3;
      break;
  }
  if (const HRESULT hr = check_frame_size(cinfo.image_width, cinfo.image_height, 8 * components); FAILED(hr))
    return hr;
  const std::size_t stride = std::size_t{cinfo.image_width} * components;
  const std::uint64_t total = std::uint64_t{stride} * cinfo.image_height;
  if (header_only) return S_OK;

  // Bounds libjpeg's own buffers (the coefficients of a progressive file).
  cinfo.mem->max_memory_to_use = static_cast<long>(max_frame_bytes);
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_width != cinfo.image_width || cinfo.output_height != cinfo.image_height ||
      cinfo.output_components != components)
    return WINCODEC_ERR_BADIMAGE;

  while (cinfo.output_scanline < cinfo.output_height) {
    const std::size_t row = cinfo.output_scanline;
    if (!codec_detail::grow_to(out.pixels, (row + 1) * stride, static_cast<std::size_t>(total)))
      return E_OUTOFMEMORY;
    JSAMPROW line = out.pixels.data() + row * stride;
    if (jpeg_read_scanlines(&cinfo, &line, 1) != 1) return WINCODEC_ERR_BADIMAGE;
  }
  jpeg_finish_decompress(&cinfo);

  // Adobe's CMYK files store 255 for no ink; report 0 for no ink.
  if (components == 4 && cinfo.saw_Adobe_marker)
    for (auto& v : out.pixels) v = static_cast<std::uint8_t>(255 - v);

  out.width = cinfo.image_width;
  out.height = cinfo.image_height;
  out.format = format;
  out.stride = stride;
  if (cinfo.density_unit == 1 && cinfo.X_density && cinfo.Y_density) {
    out.dpi_x = cinfo.X_density;
    out.dpi_y = cinfo.Y_density;
  } else if (cinfo.density_unit == 2 && cinfo.X_density && cinfo.Y_density) {
    out.dpi_x = cinfo.X_density * 2.54;
    out.dpi_y = cinfo.Y_density * 2.54;
  }
  return S_OK;
}

HRESULT run(const byte_vector& data, bool header_only, pixel_buffer& out) {
  jpeg_decompress_struct cinfo;
  error_state err;
  scan_count progress;
  std::memset(&cinfo, 0, sizeof cinfo);
  std::memset(&progress, 0, sizeof progress);
  cinfo.err = init_jpeg_errors(err.errors, on_error, on_message, WINCODEC_ERR_BADHEADER);
  err.header_read = false;
  progress.mgr.progress_monitor = on_progress;

  if (setjmp(err.errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return err.errors.failure;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress.mgr;
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  const HRESULT hr = decode_body(cinfo, err, header_only, out);
  jpeg_destroy_decompress(&cinfo);
  return hr;
}

class jpeg_image final : public image_decoder {
 public:
  explicit jpeg_image(std::shared_ptr<const byte_vector> data) : data_(std::move(data)) {}
  const GUID& container_format() const override { return GUID_ContainerFormatJpeg; }
  std::uint32_t frame_count() const override { return 1; }
  HRESULT decode_frame(std::uint32_t index, pixel_buffer& out) override {
    if (index != 0) return WINCODEC_ERR_FRAMEMISSING;
    pixel_buffer frame;
    const HRESULT hr = run(*data_, false, frame);
    if (SUCCEEDED(hr)) out = std::move(frame);
    return hr;
  }

 private:
  std::shared_ptr<const byte_vector> data_;
};

bool sniff(const std::uint8_t* data, std::size_t size) {
  return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

HRESULT open(std::shared_ptr<const byte_vector> data, std::unique_ptr<image_decoder>& out) {
  if (!data) return E_INVALIDARG;
  try {
    pixel_buffer unused;
    const HRESULT hr = run(*data, true, unused);
    if (FAILED(hr)) return hr;
    out = std::make_unique<jpeg_image>(std::move(data));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace

const decoder_registration jpeg_decoder{&GUID_ContainerFormatJpeg, sniff, open};

}  // namespace platform::imaging
