// PNG reading through libpng. libpng reports errors by longjmp, so every call
// that can fail runs in a small function holding its own setjmp and no C++
// object with a destructor; buffers are made between those calls.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "imaging/codecs/codec.h"
#include "imaging/codecs/png_fast_path.h"
#include "imaging/codecs/png_glue.h"
#include "imaging/pixels/pixel_formats.h"

namespace platform::imaging {
namespace codec_detail {
namespace {

struct source {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

struct error_state {
  bool out_of_memory = false;
};

void read_bytes(png_structp png, png_bytep out, std::size_t count) {
  auto* src = static_cast<source*>(png_get_io_ptr(png));
  if (count > src->size - src->pos) png_error(png, "truncated");
  std::memcpy(out, src->data + src->pos, count);
  src->pos += count;
}

void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// libpng's allocations, so a failed one is known as such, not guessed from
// the error's text.
png_voidp allocate(png_structp png, png_alloc_size_t size) {
  void* p = std::malloc(size);
  if (!p) static_cast<error_state*>(png_get_mem_ptr(png))->out_of_memory = true;
  return p;
}

void release(png_structp, png_voidp p) { std::free(p); }

void on_warning(png_structp, png_const_charp) {}

struct read_state {
  png_structp png = nullptr;
  png_infop info = nullptr;
  read_state() = default;
  read_state(const read_state&) = delete;
  read_state& operator=(const read_state&) = delete;
  ~read_state() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

struct header {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bit_depth = 0;
  int color_type = 0;
  bool trns = false;
  bool interlaced = false;
  std::size_t rowbytes = 0;
  // As read, before the transforms rewrite the info: the fast path's input.
  png_colorp palette = nullptr;
  int palette_count = 0;
  png_bytep trans_alpha = nullptr;
  int trans_count = 0;
  png_color_16 trans_color{};
};

// Reads the header and sets the transforms for `target`; false when libpng failed.
bool read_header(png_structp png, png_infop info, png_target target, header* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, max_dimension, max_dimension);
  png_read_info(png, info);
  png_get_IHDR(png, info, &out->width, &out->height, &out->bit_depth, &out->color_type, nullptr,
               nullptr, nullptr);
  out->trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  out->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  png_get_PLTE(png, info, &out->palette, &out->palette_count);
  png_color_16p key = nullptr;
  if (out->trns) png_get_tRNS(png, info, &out->trans_alpha, &out->trans_count, &key);
  if (key) out->trans_color = *key;
  const int ct = out->color_type;
  if (target == png_target::bgra) {
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
  } else if (target == png_target::native && ct != PNG_COLOR_TYPE_PALETTE) {
    const bool keyed = out->trns && (ct == PNG_COLOR_TYPE_GRAY || ct == PNG_COLOR_TYPE_RGB);
    const bool to_colour = keyed || ct != PNG_COLOR_TYPE_GRAY;
    if (keyed) png_set_expand(png);
    if (to_colour) png_set_gray_to_rgb(png);
    if (out->bit_depth == 16) {
      png_set_swap(png);  // samples are little-endian in memory
    } else if (to_colour) {
      png_set_bgr(png);
    }
  }
  if (target != png_target::header_only) {
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    out->rowbytes = png_get_rowbytes(png, info);
  }
  return true;
}

bool read_rows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

// Calls `each(type, declared length, bytes after the chunk's header)` for the
// chunks after the signature, while it returns true and the stream holds them.
template <class Each>
void walk_chunks(const std::uint8_t* data, std::size_t size, Each each) {
  std::size_t at = 8;
  while (size - at >= 8) {
    const std::uint64_t len = png_get_uint_32(data + at);
    const std::uint64_t avail = size - at - 8;
    if (!each(data + at + 4, len, avail) || len + 4 >= avail) return;
    at += static_cast<std::size_t>(12 + len);
  }
}

bool is_idat(const std::uint8_t* type) { return std::memcmp(type, "IDAT", 4) == 0; }

// Bytes of compressed image data in the stream (IDAT chunk lengths, cut to
// what the stream holds).
std::uint64_t idat_bytes(const std::uint8_t* data, std::size_t size) {
  std::uint64_t total = 0;
  walk_chunks(data, size, [&](const std::uint8_t* type, std::uint64_t len, std::uint64_t avail) {
    if (is_idat(type)) total += std::min(len, avail);
    return true;
  });
  return total;
}

// Whether each chunk libpng reads with the header (those before the first
// IDAT) has its data in the stream. libpng allocates a chunk's declared
// length before reading it, so a few bytes could cost up to 2 GiB only to
// fail as cut short; such a stream fails the header read all the same.
bool header_chunks_fit(const std::uint8_t* data, std::size_t size) {
  bool fit = true;
  walk_chunks(data, size, [&](const std::uint8_t* type, std::uint64_t len, std::uint64_t avail) {
    if (is_idat(type)) return false;
    fit = len <= avail;
    return fit;
  });
  return fit;
}

// Deflate expands at most 1032 to 1, so an image needing more raw bytes than
// that allows cannot be in the file; checked before allocating the frame.
bool data_can_hold(const std::uint8_t* data, std::size_t size, const header& h) {
  int channels = 1;
  if (h.color_type == PNG_COLOR_TYPE_RGB) channels = 3;
  if (h.color_type == PNG_COLOR_TYPE_GRAY_ALPHA) channels = 2;
  if (h.color_type == PNG_COLOR_TYPE_RGB_ALPHA) channels = 4;
  const std::uint64_t raw = static_cast<std::uint64_t>(h.width) * h.height * channels * h.bit_depth / 8;
  return raw <= idat_bytes(data, size) * 1032 + 1032;
}

static_assert(sizeof(png_color) == 3, "the fast path reads palette entries as byte triples");

png_fast_image fast_image_of(const std::uint8_t* data, std::size_t size, std::size_t idat, const header& h,
                             png_target target) {
  png_fast_image im;
  im.data = data;
  im.size = size;
  im.idat = idat;
  im.width = h.width;
  im.height = h.height;
  im.bit_depth = h.bit_depth;
  im.color_type = h.color_type;
  im.interlaced = h.interlaced;
  im.to_bgra = target == png_target::bgra;
  im.palette_rgb = reinterpret_cast<const std::uint8_t*>(h.palette);
  im.palette_count = h.palette ? h.palette_count : 0;
  if (h.color_type == PNG_COLOR_TYPE_PALETTE) {
    im.palette_alpha = h.trans_alpha;
    im.alpha_count = h.trans_alpha ? h.trans_count : 0;
  } else if (h.trns && h.trans_count > 0 &&
             (h.color_type == PNG_COLOR_TYPE_GRAY || h.color_type == PNG_COLOR_TYPE_RGB)) {
    // libpng keeps the tRNS flag but drops the key when a PLTE chunk follows
    // the tRNS chunk (count 0), and then makes every pixel opaque.
    im.keyed = true;
    im.key_gray = h.trans_color.gray;
    im.key_red = h.trans_color.red;
    im.key_green = h.trans_color.green;
    im.key_blue = h.trans_color.blue;
  }
  return im;
}

GUID native_format(const header& h) {
  const bool wide = h.bit_depth == 16;
  switch (h.color_type) {
    case PNG_COLOR_TYPE_PALETTE:
      switch (h.bit_depth) {
        case 1: return GUID_WICPixelFormat1bppIndexed;
        case 2: return GUID_WICPixelFormat2bppIndexed;
        case 4: return GUID_WICPixelFormat4bppIndexed;
        default: return GUID_WICPixelFormat8bppIndexed;
      }
    case PNG_COLOR_TYPE_GRAY:
      if (!h.trns) {
        switch (h.bit_depth) {
          case 1: return GUID_WICPixelFormatBlackWhite;
          case 2: return GUID_WICPixelFormat2bppGray;
          case 4: return GUID_WICPixelFormat4bppGray;
          case 8: return GUID_WICPixelFormat8bppGray;
          default: return GUID_WICPixelFormat16bppGray;
        }
      }
      break;
    case PNG_COLOR_TYPE_RGB:
      if (!h.trns) return wide ? GUID_WICPixelFormat48bppRGB : GUID_WICPixelFormat24bppBGR;
      break;
    default:
      break;
  }
  return wide ? GUID_WICPixelFormat64bppRGBA : GUID_WICPixelFormat32bppBGRA;
}

HRESULT decode(const std::uint8_t* data, std::size_t size, png_target target, pixel_buffer& out,
               png_route route) {
  if (!is_png_signature(data, size) || !header_chunks_fit(data, size)) return WINCODEC_ERR_BADHEADER;
  source src{data, size, 0};
  error_state errors;
  read_state st;
  st.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning, &errors, allocate,
                                    release);
  if (!st.png) return E_OUTOFMEMORY;
  st.info = png_create_info_struct(st.png);
  if (!st.info) return E_OUTOFMEMORY;
  png_set_read_fn(st.png, &src, read_bytes);

  header h;
  if (!read_header(st.png, st.info, target, &h))
    return errors.out_of_memory ? E_OUTOFMEMORY : WINCODEC_ERR_BADHEADER;

  const GUID format = target == png_target::bgra ? GUID_WICPixelFormat32bppBGRA : native_format(h);
  const std::uint32_t bits = find_pixel_format(format)->bits_per_pixel;
  if (const HRESULT hr = check_frame_size(h.width, h.height, bits); FAILED(hr)) return hr;
  const std::uint64_t stride = (static_cast<std::uint64_t>(h.width) * bits + 7) / 8;
  if (target == png_target::header_only) return S_OK;
  if (stride != h.rowbytes) return WINCODEC_ERR_BADIMAGE;  // transforms gave an unexpected layout
  if (!data_can_hold(data, size, h)) return WINCODEC_ERR_BADIMAGE;

  pixel_buffer frame;
  const std::size_t frame_bytes = static_cast<std::size_t>(stride * h.height);
  // The common files skip libpng's rows; libpng reads what the fast path
  // leaves (libpng's reading stopped at the first IDAT chunk's header).
  const png_fast_image fast = fast_image_of(data, size, src.pos - 8, h, target);
  const std::size_t fast_room = route == png_route::libpng_only ? 0 : png_fast_room(fast, frame_bytes);
  if (fast_room == 0 && route == png_route::fast_only) return S_FALSE;
  allocate_pixels(frame.pixels, std::max(frame_bytes, fast_room));
  if (fast_room == 0 || !png_fast_decode(fast, frame.pixels.data(), fast_room, static_cast<std::size_t>(stride))) {
    if (route == png_route::fast_only) return S_FALSE;
    // libpng keeps the bits past a packed row's last pixel as it finds them.
    if (fast_room != 0) std::memset(frame.pixels.data(), 0, frame_bytes);
    std::vector<png_bytep> rows(h.height);
    for (png_uint_32 y = 0; y < h.height; ++y) rows[y] = frame.pixels.data() + stride * y;
    if (!read_rows(st.png, rows.data()))
      return errors.out_of_memory ? E_OUTOFMEMORY : WINCODEC_ERR_BADIMAGE;
  }
  frame.pixels.resize(frame_bytes);

  frame.width = h.width;
  frame.height = h.height;
  frame.format = format;
  frame.stride = static_cast<std::size_t>(stride);
  if (target == png_target::native && h.color_type == PNG_COLOR_TYPE_PALETTE) {
    png_colorp plte = nullptr;
    int plte_count = 0;
    png_bytep alpha = nullptr;
    int alpha_count = 0;
    png_get_PLTE(st.png, st.info, &plte, &plte_count);
    if (h.trns) png_get_tRNS(st.png, st.info, &alpha, &alpha_count, nullptr);
    // Padded to the index range: a stored index may exceed the palette.
    frame.palette.assign(std::size_t{1} << h.bit_depth, 0xFF000000u);
    for (int i = 0; i < plte_count && i < static_cast<int>(frame.palette.size()); ++i) {
      const WICColor a = (alpha && i < alpha_count) ? alpha[i] : 0xFF;
      frame.palette[i] = (a << 24) | (static_cast<WICColor>(plte[i].red) << 16) |
                         (static_cast<WICColor>(plte[i].green) << 8) | plte[i].blue;
    }
  }
  png_uint_32 res_x = 0, res_y = 0;
  int unit = 0;
  if (png_get_pHYs(st.png, st.info, &res_x, &res_y, &unit) && unit == PNG_RESOLUTION_METER &&
      res_x > 0 && res_y > 0) {
    frame.dpi_x = res_x * 0.0254;
    frame.dpi_y = res_y * 0.0254;
  }
  out = std::move(frame);
  return S_OK;
}

}  // namespace

bool is_png_signature(const std::uint8_t* data, std::size_t size) {
  return size >= 8 && png_sig_cmp(const_cast<png_bytep>(data), 0, 8) == 0;
}

HRESULT decode_png(const std::uint8_t* data, std::size_t size, png_target target,
                   pixel_buffer& out, png_route route) {
  try {
    return decode(data, size, target, out, route);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::length_error&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace codec_detail

namespace {

class png_image_decoder final : public image_decoder {
 public:
  explicit png_image_decoder(std::shared_ptr<const byte_vector> data) : data_(std::move(data)) {}
  const GUID& container_format() const override { return GUID_ContainerFormatPng; }
  std::uint32_t frame_count() const override { return 1; }
  HRESULT decode_frame(std::uint32_t index, pixel_buffer& out) override {
    if (index != 0) return WINCODEC_ERR_FRAMEMISSING;
    return codec_detail::decode_png(data_->data(), data_->size(), codec_detail::png_target::native,
                                    out);
  }

 private:
  std::shared_ptr<const byte_vector> data_;
};

bool sniff(const std::uint8_t* data, std::size_t size) {
  return codec_detail::is_png_signature(data, size);
}

HRESULT open(std::shared_ptr<const byte_vector> data, std::unique_ptr<image_decoder>& out) {
  if (!data) return E_INVALIDARG;
  pixel_buffer unused;
  HRESULT hr = codec_detail::decode_png(data->data(), data->size(),
                                        codec_detail::png_target::header_only, unused);
  if (FAILED(hr)) return hr;
  try {
    out = std::make_unique<png_image_decoder>(std::move(data));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace

const decoder_registration png_decoder{&GUID_ContainerFormatPng, sniff, open};

}  // namespace platform::imaging
