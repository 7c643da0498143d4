// PNG writing through libpng. As in the decoder, only small functions that
// own no C++ objects hold a setjmp; buffers are made around them.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <new>
#include <vector>

#include "imaging/codecs/codec.h"
#include "imaging/codecs/png_stream_writer.h"
#include "imaging/pixels/pixel_formats.h"

namespace platform::imaging {
namespace {

// Describes how one pixel format goes out as PNG: the colour type and depth written, and the
// libpng transforms needed to turn memory order into file order.
struct layout {
  const GUID* format;
  int color_type;
  int bit_depth;
  bool bgr;   // memory order blue first
  bool wide;  // 16-bit samples, little-endian in memory
};

// Formats written without conversion; encode_frame refuses any format missing here, and nearest
// maps other requests onto one of these.
const layout layouts[] = {
    {&GUID_WICPixelFormat24bppBGR, PNG_COLOR_TYPE_RGB, 8, true, false},
    {&GUID_WICPixelFormat24bppRGB, PNG_COLOR_TYPE_RGB, 8, false, false},
    {&GUID_WICPixelFormat32bppBGRA, PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false},
    {&GUID_WICPixelFormat32bppRGBA, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},
    {&GUID_WICPixelFormat48bppRGB, PNG_COLOR_TYPE_RGB, 16, false, true},
    {&GUID_WICPixelFormat64bppRGBA, PNG_COLOR_TYPE_RGB_ALPHA, 16, false, true},
    {&GUID_WICPixelFormatBlackWhite, PNG_COLOR_TYPE_GRAY, 1, false, false},
    {&GUID_WICPixelFormat2bppGray, PNG_COLOR_TYPE_GRAY, 2, false, false},
    {&GUID_WICPixelFormat4bppGray, PNG_COLOR_TYPE_GRAY, 4, false, false},
    {&GUID_WICPixelFormat8bppGray, PNG_COLOR_TYPE_GRAY, 8, false, false},
    {&GUID_WICPixelFormat16bppGray, PNG_COLOR_TYPE_GRAY, 16, false, true},
    {&GUID_WICPixelFormat1bppIndexed, PNG_COLOR_TYPE_PALETTE, 1, false, false},
    {&GUID_WICPixelFormat2bppIndexed, PNG_COLOR_TYPE_PALETTE, 2, false, false},
    {&GUID_WICPixelFormat4bppIndexed, PNG_COLOR_TYPE_PALETTE, 4, false, false},
    {&GUID_WICPixelFormat8bppIndexed, PNG_COLOR_TYPE_PALETTE, 8, false, false},
};

// Linear search over the table; nullptr means the format cannot be written as it is.
const layout* find_layout(const GUID& format) {
  for (const auto& l : layouts) {
    if (*l.format == format) return &l;
  }
  return nullptr;
}

// A format in the table is kept. The listed BGR and premultiplied 64-bit forms go to 48bppRGB or
// 64bppRGBA, the alpha-free 32- and 16-bit forms to 24bppBGR, and anything else to 32bppBGRA.
GUID nearest(const GUID& requested) {
  if (find_layout(requested)) return requested;
  if (requested == GUID_WICPixelFormat48bppBGR) return GUID_WICPixelFormat48bppRGB;
  if (requested == GUID_WICPixelFormat64bppBGRA || requested == GUID_WICPixelFormat64bppPRGBA)
    return GUID_WICPixelFormat64bppRGBA;
  if (requested == GUID_WICPixelFormat32bppBGR || requested == GUID_WICPixelFormat32bppRGB ||
      requested == GUID_WICPixelFormat16bppBGR555 || requested == GUID_WICPixelFormat16bppBGR565)
    return GUID_WICPixelFormat24bppBGR;
  return GUID_WICPixelFormat32bppBGRA;
}

// out_of_memory tells a failed append apart from other libpng errors, since both leave write_image
// through the same longjmp.
struct sink {
  byte_vector* out;
  bool out_of_memory;
};

// png_error is raised only after the catch block has ended, so the longjmp never leaves from
// inside a C++ handler.
void write_bytes(png_structp png, png_bytep data, std::size_t count) {
  auto* s = static_cast<sink*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    s->out->insert(s->out->end(), data, data + count);
  } catch (...) {
    failed = true;
  }
  if (failed) {
    s->out_of_memory = true;
    png_error(png, "out of memory");
  }
}

// Output goes into memory, so there is nothing to flush.
void flush_bytes(png_structp) {}

void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

// Destroys the libpng structs on every return from encode_frame, including after write_image has
// failed and returned false.
struct write_state {
  png_structp png = nullptr;
  png_infop info = nullptr;
  write_state() = default;
  write_state(const write_state&) = delete;
  write_state& operator=(const write_state&) = delete;
  ~write_state() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

// Speed before the last bytes: deflate's fast matcher and one cheap row
// filter instead of libpng's trial of all five on every row. About a third
// of libpng's default time; files grow by some 10-20 %, flat artwork by up
// to twice. (Files with one filter go through libdeflate instead.)
constexpr int compression_level = 2;
// filter_flags uses this for unspecified options on formats of 8 or more bits that are not
// palettes.
constexpr int default_filter = PNG_FILTER_UP;
// Fewer, larger IDAT chunks.
constexpr std::size_t compression_buffer = 64 * 1024;

// Plain data for write_image, which holds a setjmp. palette and alpha point into encode_frame's
// vectors, so those vectors must outlive the call.
struct write_params {
  png_uint_32 width;
  png_uint_32 height;
  const layout* format;
  bool interlace;
  int filters;  // a set of PNG_FILTER_* flags
  png_colorp palette;
  int palette_count;
  png_bytep alpha;
  int alpha_count;
};

// A longjmp from libpng returns false here, and the caller's write_state frees the structs. IHDR,
// PLTE and tRNS must be set before png_write_info. The BGR, swap and interlace transforms are set
// after it, so they act only on the rows.
bool write_image(png_structp png, png_infop info, const write_params* p, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, p->width, p->height, p->format->bit_depth, p->format->color_type,
               p->interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (p->palette) png_set_PLTE(png, info, p->palette, p->palette_count);
  if (p->alpha) png_set_tRNS(png, info, p->alpha, p->alpha_count, nullptr);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, p->filters);
  png_set_compression_level(png, compression_level);
  png_set_compression_buffer_size(png, compression_buffer);
  png_write_info(png, info);
  if (p->format->bgr) png_set_bgr(png);
  if (p->format->wide) png_set_swap(png);
  if (p->interlace) png_set_interlace_handling(png);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

// Options 1 to 6 pick a filter or all five. Any other value uses the default: for example,
// 8bppGray gets UP, while 4bppGray or 8bppIndexed gets NONE.
int filter_flags(std::uint8_t option, const layout& format) {
  switch (option) {
    case 1: return PNG_FILTER_NONE;
    case 2: return PNG_FILTER_SUB;
    case 3: return PNG_FILTER_UP;
    case 4: return PNG_FILTER_AVG;
    case 5: return PNG_FILTER_PAETH;
    case 6: return PNG_ALL_FILTERS;
    default: {  // unspecified; filters do not help palettes and packed pixels
      const bool packed = format.color_type == PNG_COLOR_TYPE_PALETTE || format.bit_depth < 8;
      return packed ? PNG_FILTER_NONE : default_filter;
    }
  }
}

// The filter type of a set holding one filter; -1 for several.
int single_filter(int flags) {
  // PNG_ALL_FILTERS, or any other mix of flags, maps to no single type and returns -1, which sends
  // the frame to libpng.
  switch (flags) {
    case PNG_FILTER_NONE: return 0;
    case PNG_FILTER_SUB: return 1;
    case PNG_FILTER_UP: return 2;
    case PNG_FILTER_AVG: return 3;
    case PNG_FILTER_PAETH: return 4;
    default: return -1;
  }
}

HRESULT encode_frame(const pixel_view& frame, const encode_options& options, byte_vector& out) {
  const layout* format = find_layout(frame.format);
  if (!format) return WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  const std::uint32_t bits = find_pixel_format(frame.format)->bits_per_pixel;
  // Bytes a row's pixels fill. For example, 10 pixels at 1 bit give (10 + 7) / 8 = 2 bytes.
  const std::uint64_t row_used = (static_cast<std::uint64_t>(frame.width) * bits + 7) / 8;
  if (frame.width == 0 || frame.height == 0 || !frame.pixels || frame.stride < row_used)
    return E_INVALIDARG;
  // libpng's user limits on width and height.
  if (frame.width > PNG_USER_WIDTH_MAX || frame.height > PNG_USER_HEIGHT_MAX)
    return WINCODEC_ERR_IMAGESIZEOUTOFRANGE;

  write_params params{frame.width, frame.height, format, options.png_interlace,
                      filter_flags(options.png_filter, *format), nullptr, 0, nullptr, 0};
  std::vector<png_color> palette;
  std::vector<png_byte> alpha;
  if (format->color_type == PNG_COLOR_TYPE_PALETTE) {
    if (!frame.palette || frame.palette_size == 0) return WINCODEC_ERR_PALETTEUNAVAILABLE;
    // Count of values an index of this depth can take: 16 at 4 bits.
    const std::uint32_t range = 1u << format->bit_depth;
    // Pixels may index past the palette; libpng refuses that, so pad with black.
    std::uint32_t needed = std::min(frame.palette_size, range);
    // Finds the highest index used so the palette covers it. At 2 bits, x = 5 starts at bit 10:
    // byte 1, shifted right by 8 - 2 - 2 = 4.
    for (std::uint32_t y = 0; y < frame.height; ++y) {
      const std::uint8_t* row = frame.pixels + frame.stride * y;
      for (std::uint32_t x = 0; x < frame.width; ++x) {
        const std::uint32_t bit = x * bits;
        const std::uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & (range - 1);
        needed = std::max(needed, index + 1);
      }
    }
    // Entries past the given palette are opaque black.
    palette.resize(needed, png_color{0, 0, 0});
    alpha.resize(needed, 0xFF);
    for (std::uint32_t i = 0; i < needed && i < frame.palette_size; ++i) {
      const WICColor c = frame.palette[i];
      palette[i] = png_color{static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8),
                             static_cast<png_byte>(c)};
      alpha[i] = static_cast<png_byte>(c >> 24);
    }
    while (!alpha.empty() && alpha.back() == 0xFF) alpha.pop_back();
    params.palette = palette.data();
    params.palette_count = static_cast<int>(palette.size());
    if (!alpha.empty()) {
      params.alpha = alpha.data();
      params.alpha_count = static_cast<int>(alpha.size());
    }
  }

  // One filter on 8-bit or packed samples, not interlaced, not huge:
  // written by libdeflate; libpng writes the rest.
  const int filter = single_filter(params.filters);
  // Each stored row adds one filter-type byte, hence row_used + 1. The 16-bit, interlaced and
  // multi-filter cases take the libpng path below.
  if (!format->wide && !params.interlace && filter >= 0 &&
      (row_used + 1) * frame.height <= codec_detail::png_stream_max_bytes) {
    // This cast matches png_color's three bytes to the byte triples write_png_stream reads.
    static_assert(sizeof(png_color) == 3, "palette entries go out as byte triples");
    codec_detail::png_stream_image image;
    image.width = frame.width;
    image.height = frame.height;
    image.bit_depth = format->bit_depth;
    image.color_type = format->color_type;
    image.pixels = frame.pixels;
    image.stride = frame.stride;
    image.bgr = format->bgr;
    image.filter = filter;
    if (params.palette) {
      image.palette_rgb = reinterpret_cast<const std::uint8_t*>(params.palette);
      image.palette_count = static_cast<std::size_t>(params.palette_count);
    }
    if (params.alpha) {
      image.palette_alpha = params.alpha;
      image.alpha_count = static_cast<std::size_t>(params.alpha_count);
    }
    // The palette and alpha vectors are still alive here, so the pointers handed over stay valid
    // for the call.
    return codec_detail::write_png_stream(image, out);
  }

  // Row pointers are built before write_image, so its setjmp frame owns no C++ objects.
  std::vector<png_bytep> rows(frame.height);
  for (std::uint32_t y = 0; y < frame.height; ++y)
    rows[y] = const_cast<png_bytep>(frame.pixels + frame.stride * y);  // libpng copies each row

  byte_vector bytes;
  // Room for a stream half the size of the pixels, so it seldom moves.
  bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(row_used * frame.height / 2 + 1024, 8u << 20)));
  sink target{&bytes, false};
  write_state st;
  st.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
  if (!st.png) return E_OUTOFMEMORY;
  st.info = png_create_info_struct(st.png);
  if (!st.info) return E_OUTOFMEMORY;
  png_set_write_fn(st.png, &target, write_bytes, flush_bytes);
  // A failed append becomes E_OUTOFMEMORY; any other libpng error becomes E_FAIL. On failure, out
  // is left as it was.
  if (!write_image(st.png, st.info, &params, rows.data()))
    return target.out_of_memory ? E_OUTOFMEMORY : E_FAIL;
  // out is replaced only once the whole stream has been written.
  out = std::move(bytes);
  return S_OK;
}

// bad_alloc from the vectors or from reserve becomes E_OUTOFMEMORY instead of leaving the codec.
HRESULT encode(const pixel_view& frame, const encode_options& options, byte_vector& out) {
  try {
    return encode_frame(frame, options, out);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace

// Registers the container format with nearest for format choice and encode for writing.
const encoder_registration png_encoder{&GUID_ContainerFormatPng, nearest, encode};

}  // namespace platform::imaging
