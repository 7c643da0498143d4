// Pixel-format numbers, image types, and the small look-ups through which
// the bitmap talks to the imaging component.
#pragma once

#include <cstdint>
#include <string>

#include "platform/imaging.h"
#include "tavrenso/system/com.h"
#include "tavrenso/system/error.h"
#include "tavrenso/system/path.h"

namespace tavrenso {
namespace _win {

// Pixel-format number; -1 for a format that is not in the table.
using pixel_format_t = std::int32_t;

// Image type of a save: 0 unknown, 1 from the extension, 2 BMP, 3 JPEG
// (.jpeg), 4 JPEG (.jpg), 5 PNG, 6 TIFF, 0xF001 PNG through the own writer.
using image_type_t = std::int32_t;

// The numbers the program itself uses.
constexpr pixel_format_t pixel_format_32bpp_bgra = 0x186;
constexpr pixel_format_t pixel_format_32bpp_rgba = 0x166;
constexpr image_type_t image_type_none = 0;
constexpr image_type_t image_type_bmp = 2;
constexpr image_type_t image_type_jpeg = 3;
constexpr image_type_t image_type_jpg = 4;
constexpr image_type_t image_type_png = 5;
constexpr image_type_t image_type_tiff = 6;
// Numbers above this one save through no encoder.
constexpr image_type_t image_type_private = 0xF000;
constexpr image_type_t image_type_own_png = 0xF001;

// Sets encoder options on a new frame's option bag before it is initialised.
using encoder_options_t = HRESULT (*)(IPropertyBag2* options, const char* cookie);

struct pixel_format_info_t {
  pixel_format_t id;
  const GUID* guid;
};

struct image_type_info_t {
  image_type_t type;
  const char* ext;
  const wchar_t* wext;
};

// 14 records, then the end record {0, DontCare}.
extern const pixel_format_info_t pixel_format_table[15];
// 5 records, then the end record {0, null, null}.
extern const image_type_info_t image_type_table[6];

// Throws win_os_error "pixel format not supported" for a number not in the table.
GUID _GetPixelFormatGUID(pixel_format_t id);
pixel_format_t _GetPixelFormatId(const GUID& guid);

template <class _Interface>
_detail::com_ptr<_Interface> _GetWICComponentInfo(IWICImagingFactory* fac, REFCLSID component,
                                                  WICComponentType cpntype) {
  check_or_throw(fac != 0, "'_GetWICComponentInfo<_Interface>' failed while: (fac != 0) == false");
  _detail::com_ptr<IWICComponentInfo> info;
  HRESULT hr = fac->CreateComponentInfo(component, info.put());
  if (FAILED(hr)) throw hresult_error(hr);
  WICComponentType ct = WICComponentType(0);
  hr = info->GetComponentType(&ct);
  if (FAILED(hr)) throw hresult_error(hr);
  check_or_throw(ct == cpntype, "'_GetWICComponentInfo<_Interface>' failed while: (ct == cpntype) == false");
  _detail::com_ptr<_Interface> result;
  hr = info->QueryInterface(uuid_of<_Interface>(), result.put_void());
  if (FAILED(hr)) throw hresult_error(hr);
  return result;
}

std::uint32_t _GetBitsPerPixel(IWICImagingFactory* fac, REFWICPixelFormatGUID format);
WICBitmapPaletteType _GetPaletteType(std::uint32_t bits_per_pixel, std::uint32_t palette);
WICBitmapInterpolationMode _GetInterpolationMode(std::uint32_t mode);
const GUID& _GetContainerFormat(image_type_t type);
image_type_t _GetImageType(const wpath_t& path);

// Matches an image-type record's extension without regard to case.
template <class _Elem, class _Traits = std::char_traits<_Elem>, class _Alloc = std::allocator<_Elem>>
class search_file_ext_t {
 public:
  explicit search_file_ext_t(const std::basic_string<_Elem, _Traits, _Alloc>& ext) : ext_(ext) {}
  bool operator()(const image_type_info_t& record) const;

 private:
  std::basic_string<_Elem, _Traits, _Alloc> ext_;
};

// Option setter for the BMP encoder: "EnableV5Header32bppBGRA" from the
// cookie's first byte. E_FAIL without a bag or a cookie.
HRESULT enable_v5_header_option(IPropertyBag2* options, const char* cookie);

}  // namespace _win
}  // namespace tavrenso
