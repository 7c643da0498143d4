#include "imaging/pixels/pixel_formats.h"

namespace platform::imaging {

namespace {

// Every pixel format the layer decodes, converts or encodes.
const pixel_format_info k_formats[] = {
    {&GUID_WICPixelFormat1bppIndexed, 1, 1, "1bppIndexed"},
    {&GUID_WICPixelFormat2bppIndexed, 2, 1, "2bppIndexed"},
    {&GUID_WICPixelFormat4bppIndexed, 4, 1, "4bppIndexed"},
    {&GUID_WICPixelFormat8bppIndexed, 8, 1, "8bppIndexed"},
    {&GUID_WICPixelFormatBlackWhite, 1, 1, "BlackWhite"},
    {&GUID_WICPixelFormat2bppGray, 2, 1, "2bppGray"},
    {&GUID_WICPixelFormat4bppGray, 4, 1, "4bppGray"},
    {&GUID_WICPixelFormat8bppGray, 8, 1, "8bppGray"},
    {&GUID_WICPixelFormat16bppGray, 16, 1, "16bppGray"},
    {&GUID_WICPixelFormat16bppBGR555, 16, 3, "16bppBGR555"},
    {&GUID_WICPixelFormat16bppBGR565, 16, 3, "16bppBGR565"},
    {&GUID_WICPixelFormat16bppBGRA5551, 16, 4, "16bppBGRA5551"},
    {&GUID_WICPixelFormat24bppBGR, 24, 3, "24bppBGR"},
    {&GUID_WICPixelFormat24bppRGB, 24, 3, "24bppRGB"},
    {&GUID_WICPixelFormat32bppBGR, 32, 3, "32bppBGR"},
    {&GUID_WICPixelFormat32bppBGRA, 32, 4, "32bppBGRA"},
    {&GUID_WICPixelFormat32bppPBGRA, 32, 4, "32bppPBGRA"},
    {&GUID_WICPixelFormat32bppRGB, 32, 3, "32bppRGB"},
    {&GUID_WICPixelFormat32bppRGBA, 32, 4, "32bppRGBA"},
    {&GUID_WICPixelFormat32bppPRGBA, 32, 4, "32bppPRGBA"},
    {&GUID_WICPixelFormat48bppRGB, 48, 3, "48bppRGB"},
    {&GUID_WICPixelFormat48bppBGR, 48, 3, "48bppBGR"},
    {&GUID_WICPixelFormat64bppRGBA, 64, 4, "64bppRGBA"},
    {&GUID_WICPixelFormat64bppBGRA, 64, 4, "64bppBGRA"},
    {&GUID_WICPixelFormat64bppPRGBA, 64, 4, "64bppPRGBA"},
    {&GUID_WICPixelFormat64bppBGRAFixedPoint, 64, 4, "64bppBGRAFixedPoint"},
    {&GUID_WICPixelFormat32bppCMYK, 32, 4, "32bppCMYK"},
    {&GUID_WICPixelFormat64bppCMYK, 64, 4, "64bppCMYK"},
};

}  // namespace

const pixel_format_info* find_pixel_format(const GUID& format) {
  for (const pixel_format_info& info : k_formats) {
    if (*info.guid == format) return &info;
  }
  return nullptr;
}

}  // namespace platform::imaging
