// TIFF encoding through libtiff into memory, one page per encode.
//
// Formats written: 8bppGray (min-is-black), 24bppBGR (RGB), 32bppBGRA (RGB +
// unassociated alpha), 32bppPBGRA (RGB + associated alpha); the decoder reads
// each back as the same format. Compression from "TiffCompressionMethod":
// 0 don't care -> LZW, 1 none, 4 LZW, 5 PackBits, 6 Deflate, 7 LZW with
// horizontal differencing; 2 and 3 (CCITT fax) only suit 1-bit images, which
// this encoder does not write, and are refused like unknown values.
#include <algorithm>
#include <cstring>
#include <new>

#include <tiffio.h>

#include "imaging/codecs/codec.h"
#include "imaging/codecs/tiff_glue.h"
#include "imaging/pixels/pixel_formats.h"

namespace platform::imaging {
namespace {

using codec_detail::open_tiff;
using codec_detail::tiff_memory;
using codec_detail::tiff_ptr;

GUID nearest(const GUID& f) {
  const pixel_format_info* info = find_pixel_format(f);
  if (!info) return GUID_WICPixelFormat24bppBGR;
  if (info->layout == pixel_layout::gray) return GUID_WICPixelFormat8bppGray;
  if (info->alpha == alpha_kind::premultiplied) return GUID_WICPixelFormat32bppPBGRA;
  // Formats that carry alpha, palettes included (their entries may).
  if (info->alpha == alpha_kind::straight || info->indexed()) return GUID_WICPixelFormat32bppBGRA;
  return GUID_WICPixelFormat24bppBGR;
}

bool compression_for(std::uint8_t option, std::uint16_t& compression, bool& predictor) {
  predictor = false;
  switch (option) {
    case 0:
    case 4:
      compression = COMPRESSION_LZW;
      return true;
    case 1:
      compression = COMPRESSION_NONE;
      return true;
    case 5:
      compression = COMPRESSION_PACKBITS;
      return true;
    case 6:
      compression = COMPRESSION_ADOBE_DEFLATE;
      return true;
    case 7:
      compression = COMPRESSION_LZW;
      predictor = true;
      return true;
    default:
      return false;
  }
}

HRESULT encode(const pixel_view& frame, const encode_options& options, byte_vector& out) {
  std::uint16_t channels = 0;
  std::uint16_t extra = 0;
  if (frame.format == GUID_WICPixelFormat8bppGray) {
    channels = 1;
  } else if (frame.format == GUID_WICPixelFormat24bppBGR) {
    channels = 3;
  } else if (frame.format == GUID_WICPixelFormat32bppBGRA) {
    channels = 4;
    extra = EXTRASAMPLE_UNASSALPHA;
  } else if (frame.format == GUID_WICPixelFormat32bppPBGRA) {
    channels = 4;
    extra = EXTRASAMPLE_ASSOCALPHA;
  } else {
    return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  }
  const std::size_t row_bytes = std::size_t{frame.width} * channels;
  if (frame.width == 0 || frame.height == 0 || !frame.pixels || frame.stride < row_bytes)
    return E_INVALIDARG;
  std::uint16_t compression = COMPRESSION_NONE;
  bool predictor = false;
  if (!compression_for(options.tiff_compression, compression, predictor)) return E_INVALIDARG;

  try {
    byte_vector bytes;
    tiff_memory sink;
    sink.out = &bytes;
    tiff_ptr tif = open_tiff(sink, "wl", 0);
    if (!tif) return sink.out_of_memory ? E_OUTOFMEMORY : E_FAIL;
    TIFF* t = tif.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, frame.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, frame.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    if (predictor) TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (extra) TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    if (sink.errors) return E_FAIL;

    // libtiff may change the row in place (predictor), so it gets a copy
    // in TIFF's RGB(A) order.
    std::vector<std::uint8_t> row(row_bytes);
    bool written = true;
    for (std::uint32_t y = 0; y < frame.height; ++y) {
      const std::uint8_t* src = frame.pixels + std::size_t{y} * frame.stride;
      std::memcpy(row.data(), src, row_bytes);
      if (channels >= 3)
        for (std::size_t x = 0; x < row_bytes; x += channels) std::swap(row[x], row[x + 2]);
      if (TIFFWriteScanline(t, row.data(), y, 0) < 0) {
        written = false;
        break;
      }
    }
    if (written && !TIFFWriteDirectory(t)) written = false;
    tif.reset();
    if (sink.out_of_memory) return E_OUTOFMEMORY;
    if (!written || sink.errors) return E_FAIL;
    out = std::move(bytes);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace

const encoder_registration tiff_encoder{&GUID_ContainerFormatTiff, nearest, encode};

}  // namespace platform::imaging
