/*
 * Writes one image as an icon entry, either through the program's PNG writer or as a bitmap. The
 * bitmap path converts a copy to 32-bit BGRA, builds a bitmap twice as tall, zeroes the upper
 * rows, copies the image into the lower rows and saves that as a BMP.
 */
#include "tavrenso/icon/icon_entries.h"

#include <algorithm>
#include <cstring>

#include "tavrenso/imaging/bitmap_lock.h"
#include "tavrenso/imaging/formats.h"

namespace tavrenso {
HRESULT no_encoder_options(IPropertyBag2*, const char*) { return S_OK; }

void save_png_entry(std::FILE* file, _win::WICBitmap& bitmap) {
  bitmap._SaveToFile(file, _win::image_type_own_png, no_encoder_options, nullptr);
}

void save_bmp_entry(std::FILE* file, const _win::WICBitmap& bitmap) {
  // Converting and reading work on a copy so the caller's bitmap keeps its format.
  _win::WICBitmap copy(bitmap);
  if (copy.pixel_format() != _win::pixel_format_32bpp_bgra)
    copy._SetFormat(_win::_GetPixelFormatGUID(_win::pixel_format_32bpp_bgra), 0, 0);

  const _win::bitmap_size_t size = copy.size();
  copy.factory();  // throws its check text when the copy has no factory
  _win::WICBitmap doubled(copy.imaging_factory());
  doubled.create(size.first, size.second * 2, GUID_WICPixelFormat32bppBGRA);
  const std::uint32_t bits = doubled.bits_per_pixel();

  {
    _win::WICBitmapLock source(&copy, true, 2);
    _win::WICBitmapLock target(&doubled, true, 2);
    const std::size_t w = source.width();
    // Rows are bounded by half the target's height, so the image rows never run past the doubled
    // bitmap.
    const std::size_t h = std::min<std::size_t>(source.height(), target.height() / 2);
    // At 32 bits a pixel a 16-pixel-wide image clears 64 bytes per row, clamped to the target's
    // stride.
    const std::size_t mask_row = std::min<std::size_t>(w * (bits / 8), target.stride());
    const std::size_t image_row = std::min<std::size_t>({w * 4, source.stride(), target.stride()});
    std::uint8_t* const out = target.data();
    const std::uint8_t* const in = source.data();
    // If either lock gives no data, the doubled bitmap is saved as created.
    if (out != nullptr && in != nullptr) {
      // The upper rows are the mask area, the lower rows the image.
      for (std::size_t i = 0; i < h; ++i) std::memset(out + i * target.stride(), 0, mask_row);
      for (std::size_t i = 0; i < h; ++i)
        std::memcpy(out + (h + i) * target.stride(), in + i * source.stride(), image_row);
    }
    // Both locks are released before the doubled bitmap is saved.
    target.unlock();
    source.unlock();
  }

  // The option's value is passed by address.
  static const char v5_header = 0;
  doubled._SaveToFile(file, _win::image_type_bmp, _win::enable_v5_header_option, &v5_header);
}

}  // namespace tavrenso
