/*
 * Maps the program's pixel-format numbers and image types to the imaging component's GUIDs,
 * palette types and container formats, and picks an image type from a file extension. The table
 * searches stop before the end records, and only the image-type search reads its end record, as
 * the not-found answer.
 */
#include "tavrenso/imaging/formats.h"

#include <algorithm>
#include <cstring>
#include <locale>

#include "tavrenso/imaging/mismatch_no_case.h"

namespace tavrenso {
namespace _win {

const pixel_format_info_t pixel_format_table[15] = {
    {0x20, &GUID_WICPixelFormat1bppIndexed},
    {0x22, &GUID_WICPixelFormat4bppIndexed},
    {0x23, &GUID_WICPixelFormat8bppIndexed},
    {0x584, &GUID_WICPixelFormat16bppBGR555},
    {0x684, &GUID_WICPixelFormat16bppBGR565},
    {0x85, &GUID_WICPixelFormat24bppBGR},
    {0x86, &GUID_WICPixelFormat32bppBGR},
    {pixel_format_32bpp_bgra, &GUID_WICPixelFormat32bppBGRA},
    {0x218A, &GUID_WICPixelFormat64bppBGRAFixedPoint},
    {0x43, &GUID_WICPixelFormat8bppGray},
    {0xA6, &GUID_WICPixelFormat32bppCMYK},
    {0x65, &GUID_WICPixelFormat24bppRGB},
    {pixel_format_32bpp_rgba, &GUID_WICPixelFormat32bppRGBA},
    {0x66, &GUID_WICPixelFormat32bppRGB},
    {0, &GUID_WICPixelFormatDontCare},
};

const image_type_info_t image_type_table[6] = {
    {image_type_bmp, ".bmp", L".bmp"},   {image_type_jpeg, ".jpeg", L".jpeg"},
    {image_type_jpg, ".jpg", L".jpg"},   {image_type_png, ".png", L".png"},
    {image_type_tiff, ".tiff", L".tiff"}, {image_type_none, nullptr, nullptr},
};

namespace {
// These counts leave out the end records, so id 0 (DontCare) is never found by number and the end
// record's null extension is never compared.
constexpr std::size_t pixel_format_records = 14;
constexpr std::size_t image_type_records = 5;
}  // namespace

GUID _GetPixelFormatGUID(pixel_format_t id) {
  for (std::size_t i = 0; i < pixel_format_records; ++i)
    if (pixel_format_table[i].id == id) return *pixel_format_table[i].guid;
  throw win_os_error("pixel format not supported");
}

pixel_format_t _GetPixelFormatId(const GUID& guid) {
  // Compares GUIDs byte by byte; a GUID that is not in the first 14 records gives -1.
  for (std::size_t i = 0; i < pixel_format_records; ++i)
    if (std::memcmp(pixel_format_table[i].guid, &guid, sizeof(GUID)) == 0) return pixel_format_table[i].id;
  return -1;
}

std::uint32_t _GetBitsPerPixel(IWICImagingFactory* fac, REFWICPixelFormatGUID format) {
  _detail::com_ptr<IWICPixelFormatInfo> info = _GetWICComponentInfo<IWICPixelFormatInfo>(fac, format, WICPixelFormat);
  UINT bits = 0;
  const HRESULT hr = info->GetBitsPerPixel(&bits);
  if (FAILED(hr)) throw hresult_error(hr);
  return bits;
}

// Example: (8, 0) gives FixedHalftone256. (8, 5) gives Custom because any nonzero palette wins,
// and (16, 0) gives Custom because no fixed palette fits.
WICBitmapPaletteType _GetPaletteType(std::uint32_t bits_per_pixel, std::uint32_t palette) {
  if (palette != 0) return WICBitmapPaletteTypeCustom;
  switch (bits_per_pixel) {
    case 1:
      return WICBitmapPaletteTypeFixedBW;
    case 2:
      return WICBitmapPaletteTypeFixedGray4;
    case 4:
      return WICBitmapPaletteTypeFixedGray16;
    case 8:
      return WICBitmapPaletteTypeFixedHalftone256;
    default:
      return WICBitmapPaletteTypeCustom;
  }
}

// The mode argument is not read, so every call gives HighQualityCubic.
WICBitmapInterpolationMode _GetInterpolationMode(std::uint32_t) { return WICBitmapInterpolationModeHighQualityCubic; }

const GUID& _GetContainerFormat(image_type_t type) {
  switch (type) {
    case image_type_jpeg:
    case image_type_jpg:
      return GUID_ContainerFormatJpeg;
    case image_type_png:
      return GUID_ContainerFormatPng;
    case image_type_tiff:
      return GUID_ContainerFormatTiff;
    // Unknown types, including 0, 1 and image_type_own_png, fall back to BMP.
    default:
      return GUID_ContainerFormatBmp;
  }
}

template <class _Elem, class _Traits, class _Alloc>
bool search_file_ext_t<_Elem, _Traits, _Alloc>::operator()(const image_type_info_t& record) const {
  // The classic locale gives a fixed lower-casing that does not depend on the user's locale.
  const std::locale loc("C");
  const std::basic_string<_Elem, _Traits, _Alloc> ext(record.wext);
  // Testing the length first makes ext at least as long as ext_, which mismatch_no_case needs of
  // its second range. Equal length with no mismatch means the texts are equal ignoring case, so
  // ".JPG" matches ".jpg" but not ".jpeg".
  if (ext.size() != ext_.size()) return false;
  const auto& facet = std::use_facet<std::ctype<_Elem>>(loc);
  return mismatch_no_case(ext_.begin(), ext_.end(), ext.begin(), facet).first == ext_.end();
}

// Only the wide form is built, which matches mismatch_no_case, since it takes a wchar_t facet.
template class search_file_ext_t<wchar_t>;

image_type_t _GetImageType(const wpath_t& path) {
  const search_file_ext_t<wchar_t> matches(path_extension(path));
  const image_type_info_t* const end = image_type_table + image_type_records;
  const image_type_info_t* found = std::find_if(image_type_table, end, matches);
  // When nothing is found, the result is the end record's type, image_type_none.
  return found != end ? found->type : image_type_table[image_type_records].type;
}

HRESULT enable_v5_header_option(IPropertyBag2* options, const char* cookie) {
  if (!options || !cookie) return E_FAIL;
  // This is a writable array because PROPBAG2::pstrName is a non-const pointer.
  wchar_t name[] = L"EnableV5Header32bppBGRA";
  PROPBAG2 option = {};
  option.pstrName = name;
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BOOL;
  value.boolVal = *cookie != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return options->Write(1, &option, &value);
}

}  // namespace _win
}  // namespace tavrenso
