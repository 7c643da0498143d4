// TIFF decoding through libtiff, from memory; every directory is a frame.
//
// Formats reported:
//   grey 1/2/4/8/16 bit          BlackWhite, 2bppGray, 4bppGray, 8bppGray, 16bppGray
//   palette 1/2/4/8 bit          1/2/4/8bppIndexed
//   RGB 8 bit                    24bppBGR, with alpha 32bppBGRA (associated: 32bppPBGRA)
//   RGB 16 bit                   48bppRGB, with alpha 64bppRGBA (associated: 64bppPRGBA)
//   grey + alpha 8/16 bit        as RGB with alpha
//   CMYK 8/16 bit                32bppCMYK, 64bppCMYK (extra samples dropped)
//   anything else libtiff reads  32bppRGBA, with alpha 32bppPRGBA (libtiff's RGBA reader)
// Rows are given as stored; the orientation tag is not applied.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include <tiffio.h>

#include "imaging/codecs/byte_ranges.h"
#include "imaging/codecs/codec.h"
#include "imaging/codecs/frame_index.h"
#include "imaging/codecs/frame_memory.h"
#include "imaging/codecs/tiff_glue.h"
#include "imaging/pixels/pixel_formats.h"

namespace platform::imaging {
namespace {

using codec_detail::grow_to;
using codec_detail::open_tiff;
using codec_detail::tiff_memory;
using codec_detail::tiff_ptr;

// How stored samples turn into output pixels.
struct plan {
  GUID format;
  std::uint32_t out_bits;   // per pixel
  bool copy_rows;           // one sample per pixel: rows are copied as they are
  bool invert;              // min-is-white grey: sample 0 is inverted
  int pick[4];              // output channel -> stored sample, -1 = opaque
  int picks;
};

plan pick_plan(const GUID& format, std::initializer_list<int> picks) {
  plan p{format, find_pixel_format(format)->bits_per_pixel, false, false, {-1, -1, -1, -1}, 0};
  for (int s : picks) p.pick[p.picks++] = s;
  return p;
}

struct tiff_index {
  std::uint32_t frames = 0;
  // Where the directories that read cleanly start, in order. A frame past
  // them (behind a damaged directory) is not decoded: its strips were never
  // checked.
  std::vector<toff_t> offsets;
};

// Takes the strips or tiles of the current directory, as stored, into
// `used`; false when one shares bytes with another of any directory. The
// part of a range past the end of the file holds nothing to decode.
bool take_striles(TIFF* tif, std::uint64_t file_size, codec_detail::byte_ranges& used) {
  const std::uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t offset = TIFFGetStrileOffset(tif, i);
    const std::uint64_t bytes = TIFFGetStrileByteCount(tif, i);
    if (offset >= file_size) continue;
    if (!used.take(offset, offset + std::min(bytes, file_size - offset))) return false;
  }
  return true;
}

codec_detail::frame_index_cache<tiff_index> last_index;

class tiff_image final : public image_decoder {
 public:
  explicit tiff_image(std::shared_ptr<const byte_vector> data)
      : data_(std::move(data)) {
    file_.data = data_->data();
    file_.size = data_->size();
  }

  // Walks every directory once: where each starts, that no two strips or
  // tiles of any of them share bytes (E_SHARED_IMAGE_DATA), and the pixels
  // of all pages together (E_FILE_PIXELS).
  HRESULT open() {
    // "m": no mapping, so libtiff never holds a pointer into the shared
    // bytes; "c": strips as stored, not cut into pieces of a few rows.
    tif_ = open_tiff(file_, "rmc", static_cast<tmsize_t>(max_frame_bytes));
    if (!tif_) return file_.out_of_memory ? E_OUTOFMEMORY : WINCODEC_ERR_BADHEADER;
    index_ = last_index.find(*data_);
    if (!index_) {
      TIFF* tif = tif_.get();
      auto index = std::make_shared<tiff_index>();
      index->frames = TIFFNumberOfDirectories(tif);
      codec_detail::byte_ranges used;
      file_pixels pixels;
      do {
        index->offsets.push_back(TIFFCurrentDirOffset(tif));
        if (!take_striles(tif, data_->size(), used)) return E_SHARED_IMAGE_DATA;
        std::uint32_t width = 0, height = 0;
        if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height))
          pixels.add(width, height);
      } while (index->offsets.size() < index->frames && TIFFReadDirectory(tif));
      if (const HRESULT hr = pixels.check(); FAILED(hr)) return hr;
      if (index->frames > 1) last_index.keep(data_, index);
      index_ = std::move(index);
    }
    frames_ = index_->frames;
    if (frames_ == 0) return WINCODEC_ERR_BADHEADER;
    return S_OK;
  }

  const GUID& container_format() const override { return GUID_ContainerFormatTiff; }
  std::uint32_t frame_count() const override { return frames_; }

  HRESULT decode_frame(std::uint32_t index, pixel_buffer& out) override {
    if (index >= frames_) return WINCODEC_ERR_FRAMEMISSING;
    try {
      pixel_buffer frame;
      const HRESULT hr = decode(index, frame);
      if (SUCCEEDED(hr)) out = std::move(frame);
      return hr;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

 private:
  HRESULT reopen(const std::uint8_t* head, std::size_t head_size) {
    file_.head = head;
    file_.head_size = head_size;
    file_.pos = 0;
    tif_ = open_tiff(file_, "rm", static_cast<tmsize_t>(max_frame_bytes));
    if (!tif_) return file_.out_of_memory ? E_OUTOFMEMORY : WINCODEC_ERR_BADIMAGE;
    return S_OK;
  }

  // Makes directory `index` current, opened through a header that names it
  // first: libtiff finding it by number would walk the whole chain before it
  // on every new decoder.
  HRESULT select(std::uint32_t index) {
    const byte_vector& bytes = *data_;
    if (index >= index_->offsets.size() || bytes.size() < 16) return WINCODEC_ERR_BADIMAGE;
    const bool big = bytes[2] == 43 || bytes[3] == 43;
    const bool motorola = bytes[0] == 'M';
    const std::size_t at = big ? 8 : 4, width = big ? 8 : 4;
    std::copy(bytes.begin(), bytes.begin() + 16, head_);
    const std::uint64_t offset = index_->offsets[index];
    for (std::size_t i = 0; i < width; ++i)
      head_[at + (motorola ? width - 1 - i : i)] = static_cast<std::uint8_t>(offset >> (8 * i));
    return reopen(head_, at + width);
  }

  HRESULT decode(std::uint32_t index, pixel_buffer& out) {
    if (const HRESULT hr = select(index); FAILED(hr)) return hr;
    TIFF* tif = tif_.get();
    std::uint32_t width = 0, height = 0;
    std::uint16_t photometric = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) ||
        !TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) || width == 0 || height == 0)
      return WINCODEC_ERR_BADIMAGE;
    // Sides and pixel count now; the bytes once the plan knows its pixel size.
    if (const HRESULT hr = check_frame_size(width, height, 1); FAILED(hr)) return hr;
    read_resolution(out);

    palette_.clear();
    plan p{};
    const HRESULT planned = make_plan(p);
    if (FAILED(planned)) return planned;
    const HRESULT hr = planned == S_OK ? read_direct(p, width, height, out)
                                       : read_rgba(width, height, out);
    if (FAILED(hr)) return hr;
    out.width = width;
    out.height = height;
    return S_OK;
  }

  void read_resolution(pixel_buffer& out) {
    float x = 0, y = 0;
    std::uint16_t unit = RESUNIT_INCH;
    TIFF* tif = tif_.get();
    if (!TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) || !TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y))
      return;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    const double scale = unit == RESUNIT_CENTIMETER ? 2.54 : unit == RESUNIT_INCH ? 1.0 : 0.0;
    if (scale == 0 || !std::isfinite(x) || !std::isfinite(y) || x <= 0 || y <= 0) return;
    out.dpi_x = x * scale;
    out.dpi_y = y * scale;
  }

  // S_OK: read samples directly with `p`; S_FALSE: use libtiff's RGBA reader.
  HRESULT make_plan(plan& p) {
    TIFF* tif = tif_.get();
    std::uint16_t bps = 1, spp = 1, photometric = 0, format = SAMPLEFORMAT_UINT, inkset = INKSET_CMYK;
    std::uint16_t extra_count = 0;
    std::uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkset);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra_count, &extra);
    if (spp == 0 || extra_count > spp) return WINCODEC_ERR_BADIMAGE;
    if (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_VOID)
      return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    if (spp > 16) return S_FALSE;

    const int colours = spp - extra_count;
    int alpha = -1;
    bool premultiplied = false;
    for (int i = 0; i < extra_count && extra; ++i)
      if (extra[i] == EXTRASAMPLE_ASSOCALPHA || extra[i] == EXTRASAMPLE_UNASSALPHA) {
        alpha = colours + i;
        premultiplied = extra[i] == EXTRASAMPLE_ASSOCALPHA;
        break;
      }
    // One sample past the colour model and no ExtraSamples tag: straight alpha.
    const int model = photometric == PHOTOMETRIC_RGB ? 3 : 1;
    int channels = colours;
    if (extra_count == 0 && spp == model + 1 &&
        (photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_MINISBLACK ||
         photometric == PHOTOMETRIC_MINISWHITE)) {
      alpha = model;
      channels = model;
    }
    const bool wide = bps == 16;
    if (bps != 8 && !wide) {
      // Sub-byte samples only for a lone grey or palette sample.
      if (spp != 1 || (bps != 1 && bps != 2 && bps != 4)) return S_FALSE;
    }

    switch (photometric) {
      case PHOTOMETRIC_MINISBLACK:
      case PHOTOMETRIC_MINISWHITE: {
        if (channels != 1) return S_FALSE;
        if (alpha >= 0) {
          p = wide ? pick_plan(premultiplied ? GUID_WICPixelFormat64bppPRGBA : GUID_WICPixelFormat64bppRGBA,
                               {0, 0, 0, alpha})
                   : pick_plan(premultiplied ? GUID_WICPixelFormat32bppPBGRA : GUID_WICPixelFormat32bppBGRA,
                               {0, 0, 0, alpha});
        } else if (bps < 8) {
          p = pick_plan(bps == 1 ? GUID_WICPixelFormatBlackWhite
                        : bps == 2 ? GUID_WICPixelFormat2bppGray
                                   : GUID_WICPixelFormat4bppGray,
                        {0});
        } else {
          p = pick_plan(wide ? GUID_WICPixelFormat16bppGray : GUID_WICPixelFormat8bppGray, {0});
        }
        p.invert = photometric == PHOTOMETRIC_MINISWHITE;
        break;
      }
      case PHOTOMETRIC_PALETTE: {
        if (spp != 1 || wide) return S_FALSE;
        p = pick_plan(bps == 1   ? GUID_WICPixelFormat1bppIndexed
                      : bps == 2 ? GUID_WICPixelFormat2bppIndexed
                      : bps == 4 ? GUID_WICPixelFormat4bppIndexed
                                 : GUID_WICPixelFormat8bppIndexed,
                      {0});
        break;
      }
      case PHOTOMETRIC_RGB: {
        if (channels != 3) return S_FALSE;
        if (wide)
          p = alpha >= 0 ? pick_plan(premultiplied ? GUID_WICPixelFormat64bppPRGBA
                                                   : GUID_WICPixelFormat64bppRGBA,
                                     {0, 1, 2, alpha})
                         : pick_plan(GUID_WICPixelFormat48bppRGB, {0, 1, 2});
        else
          p = alpha >= 0 ? pick_plan(premultiplied ? GUID_WICPixelFormat32bppPBGRA
                                                   : GUID_WICPixelFormat32bppBGRA,
                                     {2, 1, 0, alpha})
                         : pick_plan(GUID_WICPixelFormat24bppBGR, {2, 1, 0});
        break;
      }
      case PHOTOMETRIC_SEPARATED: {
        if (inkset != INKSET_CMYK || colours != 4) return S_FALSE;
        p = pick_plan(wide ? GUID_WICPixelFormat64bppCMYK : GUID_WICPixelFormat32bppCMYK, {0, 1, 2, 3});
        break;
      }
      default:
        return S_FALSE;
    }
    p.copy_rows = spp == 1;
    if (photometric == PHOTOMETRIC_PALETTE) return read_palette(bps);
    return S_OK;
  }

  // Palettes are stored as 16-bit values; some writers put 8-bit values
  // there, which shows as no entry above 255.
  HRESULT read_palette(std::uint16_t bps) {
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (!TIFFGetField(tif_.get(), TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b)
      return WINCODEC_ERR_BADIMAGE;
    const std::size_t n = std::size_t{1} << bps;
    bool eight_bit = true;
    for (std::size_t i = 0; i < n; ++i)
      if (r[i] > 255 || g[i] > 255 || b[i] > 255) eight_bit = false;
    const int shift = eight_bit ? 0 : 8;
    palette_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
      palette_[i] = 0xFF000000u | WICColor(r[i] >> shift) << 16 | WICColor(g[i] >> shift) << 8 |
                    WICColor(b[i] >> shift);
    return S_OK;
  }

  // Reads the pixels band by band and converts each row. Contiguous strips
  // are read a row at a time, so a file that claims more rows than it holds
  // fails before much is allocated; tiles and separate planes a strip or a
  // row of tiles at a time, every plane, interleaved afterwards.
  HRESULT read_direct(const plan& p, std::uint32_t width, std::uint32_t height, pixel_buffer& out) {
    TIFF* tif = tif_.get();
    std::uint16_t bps = 1, spp = 1, planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    const bool separate = planar == PLANARCONFIG_SEPARATE && spp > 1;
    const bool tiled = TIFFIsTiled(tif) != 0;
    const std::uint32_t planes = separate ? spp : 1;
    const std::uint32_t plane_samples = separate ? 1 : spp;
    const std::uint64_t plane_row = (std::uint64_t{width} * plane_samples * bps + 7) / 8;
    const std::uint64_t row_bytes = (std::uint64_t{width} * spp * bps + 7) / 8;  // interleaved
    if (const HRESULT hr = check_frame_size(width, height, p.out_bits); FAILED(hr)) return hr;
    const std::uint64_t stride = (std::uint64_t{width} * p.out_bits + 7) / 8;
    const std::uint64_t total = stride * height;

    std::uint32_t band_rows = 1, tile_width = 0;
    if (tiled) {
      TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tile_width);
      TIFFGetField(tif, TIFFTAG_TILELENGTH, &band_rows);
      if (tile_width == 0 || band_rows == 0 || tile_width > max_dimension || band_rows > max_dimension)
        return WINCODEC_ERR_BADIMAGE;
      if (std::uint64_t{tile_width} * plane_samples * bps % 8 != 0) return WINCODEC_ERR_BADIMAGE;
    } else if (separate) {
      TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &band_rows);
      if (band_rows == 0) return WINCODEC_ERR_BADIMAGE;
    }
    band_rows = std::min(band_rows, height);
    const std::uint64_t tile_row = tiled ? (std::uint64_t{tile_width} * plane_samples * bps + 7) / 8 : 0;
    const std::uint64_t tile_bytes = tile_row * band_rows;
    const std::uint64_t band_bytes = std::max(plane_row, row_bytes) * band_rows;
    if (band_bytes > max_frame_bytes || tile_bytes > max_frame_bytes) return WINCODEC_ERR_BADHEADER;

    std::vector<std::vector<std::uint8_t>> plane_bands(planes);
    std::vector<std::uint8_t> interleaved;
    std::vector<std::uint8_t> tile;
    if (tiled) tile.resize(static_cast<std::size_t>(tile_bytes));
    out.format = p.format;
    out.stride = static_cast<std::size_t>(stride);
    out.palette = palette_;

    file_.errors = 0;
    for (std::uint32_t y0 = 0; y0 < height; y0 += band_rows) {
      const std::uint32_t rows = std::min(band_rows, height - y0);
      for (std::uint32_t s = 0; s < planes; ++s) {
        auto& band = plane_bands[s];
        band.resize(static_cast<std::size_t>(plane_row * rows));
        const auto plane = static_cast<std::uint16_t>(s);
        if (!tiled && !separate) {
          if (TIFFReadScanline(tif, band.data(), y0, 0) < 0) return WINCODEC_ERR_BADIMAGE;
        } else if (!tiled) {
          const tmsize_t want = static_cast<tmsize_t>(plane_row * rows);
          if (TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y0, plane), band.data(), want) != want)
            return WINCODEC_ERR_BADIMAGE;
        } else {
          for (std::uint32_t x0 = 0; x0 < width; x0 += tile_width) {
            const tmsize_t want = static_cast<tmsize_t>(tile_bytes);
            if (TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x0, y0, 0, plane), tile.data(), want) < want)
              return WINCODEC_ERR_BADIMAGE;
            const std::uint64_t at = std::uint64_t{x0} * plane_samples * bps / 8;
            const std::uint64_t len = std::min(tile_row, plane_row - at);
            for (std::uint32_t r = 0; r < rows; ++r)
              std::memcpy(band.data() + r * plane_row + at, tile.data() + r * tile_row,
                          static_cast<std::size_t>(len));
          }
        }
      }
      if (file_.errors) return WINCODEC_ERR_BADIMAGE;

      const std::uint8_t* src = plane_bands[0].data();
      if (separate) {
        interleave(plane_bands, rows, width, bps, interleaved);
        src = interleaved.data();
      }
      if (!grow_to(out.pixels, static_cast<std::size_t>(stride * (y0 + rows)), static_cast<std::size_t>(total)))
        return E_OUTOFMEMORY;
      for (std::uint32_t r = 0; r < rows; ++r)
        convert_row(p, src + r * row_bytes, width, spp, bps, row_bytes,
                    out.pixels.data() + (y0 + r) * stride);
    }
    return S_OK;
  }

  static void interleave(const std::vector<std::vector<std::uint8_t>>& planes, std::uint32_t rows,
                         std::uint32_t width, std::uint16_t bps, std::vector<std::uint8_t>& out) {
    const std::size_t spp = planes.size();
    const std::size_t bytes = bps / 8;
    const std::size_t count = std::size_t{rows} * width;
    out.resize(count * spp * bytes);
    for (std::size_t s = 0; s < spp; ++s) {
      const std::uint8_t* in = planes[s].data();
      for (std::size_t i = 0; i < count; ++i)
        std::memcpy(out.data() + (i * spp + s) * bytes, in + i * bytes, bytes);
    }
  }

  template <class T>
  static void pick_samples(const plan& p, const T* in, std::uint32_t width, std::uint16_t spp, T* out) {
    constexpr T full = static_cast<T>(~T{0});
    for (std::uint32_t x = 0; x < width; ++x, in += spp) {
      const T first = p.invert ? static_cast<T>(full - in[0]) : in[0];
      for (int c = 0; c < p.picks; ++c) {
        const int s = p.pick[c];
        *out++ = s < 0 ? full : s == 0 ? first : in[s];
      }
    }
  }

  static void convert_row(const plan& p, const std::uint8_t* in, std::uint32_t width, std::uint16_t spp,
                          std::uint16_t bps, std::uint64_t row_bytes, std::uint8_t* out) {
    if (p.copy_rows) {
      std::memcpy(out, in, static_cast<std::size_t>(row_bytes));
      if (!p.invert) return;
      if (bps == 16) {
        std::uint16_t v;
        for (std::uint32_t x = 0; x < width; ++x) {
          std::memcpy(&v, out + 2 * x, 2);
          v = static_cast<std::uint16_t>(0xFFFF - v);
          std::memcpy(out + 2 * x, &v, 2);
        }
      } else {
        for (std::uint64_t i = 0; i < row_bytes; ++i) out[i] = static_cast<std::uint8_t>(~out[i]);
      }
      return;
    }
    if (bps == 16) {
      // Samples come out of libtiff in host order, which is what the 16-bit
      // formats hold; copy through aligned buffers.
      std::vector<std::uint16_t> a(std::size_t{width} * spp), b(std::size_t{width} * p.picks);
      std::memcpy(a.data(), in, a.size() * 2);
      pick_samples<std::uint16_t>(p, a.data(), width, spp, b.data());
      std::memcpy(out, b.data(), b.size() * 2);
    } else {
      pick_samples<std::uint8_t>(p, in, width, spp, out);
    }
  }

  // libtiff's RGBA reader for everything else (YCbCr, Lab, JPEG, odd depths),
  // a strip or a row of tiles at a time so the buffer grows with the data.
  HRESULT read_rgba(std::uint32_t width, std::uint32_t height, pixel_buffer& out) {
    TIFF* tif = tif_.get();
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message)) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
    if (const HRESULT hr = check_frame_size(width, height, 32); FAILED(hr)) return hr;
    const std::size_t stride = std::size_t{width} * 4;
    const std::uint64_t total = std::uint64_t{stride} * height;
    std::uint32_t band = 0;
    if (TIFFIsTiled(tif))
      TIFFGetField(tif, TIFFTAG_TILELENGTH, &band);
    else
      TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &band);
    band = std::clamp<std::uint32_t>(band, 1, height);

    TIFFRGBAImage img;
    std::memset(&img, 0, sizeof img);
    file_.errors = 0;
    if (!TIFFRGBAImageBegin(&img, tif, 1, message)) return WINCODEC_ERR_BADIMAGE;
    img.req_orientation = img.orientation;  // rows as stored, like the direct path
    const bool alpha = img.alpha != 0;
    HRESULT hr = S_OK;
    try {
      for (std::uint32_t y0 = 0; y0 < height && SUCCEEDED(hr); y0 += band) {
        const std::uint32_t rows = std::min(band, height - y0);
        if (!grow_to(out.pixels, stride * (y0 + rows), static_cast<std::size_t>(total))) {
          hr = E_OUTOFMEMORY;  // the reader is still ended below
          break;
        }
        img.row_offset = static_cast<int>(y0);
        // The raster is 0xAABBGGRR words: R, G, B, A bytes on this little-endian host.
        auto* raster = reinterpret_cast<std::uint32_t*>(out.pixels.data() + stride * y0);
        if (!TIFFRGBAImageGet(&img, raster, width, rows) || file_.errors) hr = WINCODEC_ERR_BADIMAGE;
      }
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    }
    TIFFRGBAImageEnd(&img);
    if (FAILED(hr)) return hr;
    // The reader premultiplies unassociated alpha.
    out.format = alpha ? GUID_WICPixelFormat32bppPRGBA : GUID_WICPixelFormat32bppRGBA;
    out.stride = stride;
    return S_OK;
  }

  std::shared_ptr<const byte_vector> data_;
  tiff_memory file_;
  tiff_ptr tif_;
  std::uint8_t head_[16] = {};
  std::shared_ptr<const tiff_index> index_;
  std::uint32_t frames_ = 0;
  std::vector<WICColor> palette_;
};

bool sniff(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return false;
  // Classic (42) and big (43) TIFF, either byte order.
  return (data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0) ||
         (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43));
}

HRESULT open(std::shared_ptr<const byte_vector> data, std::unique_ptr<image_decoder>& out) {
  if (!data) return E_INVALIDARG;
  try {
    auto image = std::make_unique<tiff_image>(std::move(data));
    const HRESULT hr = image->open();
    if (FAILED(hr)) return hr;
    out = std::move(image);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace

const decoder_registration tiff_decoder{&GUID_ContainerFormatTiff, sniff, open};

}  // namespace platform::imaging
