/*
 * Holds one constant table describing every pixel format the layer handles, and answers lookups
 * into it by GUID. find_pixel_format scans the rows in order and returns a pointer into the table;
 * because the table has static storage, callers may keep that pointer for the whole run.
 * all_pixel_formats hands the same rows out as a range for code that walks them all.
 * is_indexed_format is a small query built on the lookup. Nothing here is ever written after
 * startup, so calls may come in any order and from any thread.
 */
#include "imaging/pixels/pixel_formats.h"

namespace platform::imaging {

namespace {

using L = pixel_layout;
// Short aliases that keep each table row on one line. They fill the alpha column, and that column
// must agree with the a position: -1 means no_alpha.
constexpr alpha_kind no_alpha = alpha_kind::none;
constexpr alpha_kind straight = alpha_kind::straight;
constexpr alpha_kind premul = alpha_kind::premultiplied;

// Every pixel format the layer decodes, converts, scales or encodes.
// Columns: format, name, bits, channels, layout, samples, sample positions
// of r, g, b, a, alpha, scalable.
const pixel_format_info k_formats[] = {
    {&GUID_WICPixelFormat1bppIndexed, "1bppIndexed", 1, 1, L::indexed, 1, 0, 0, 0, -1, no_alpha, false},
    {&GUID_WICPixelFormat2bppIndexed, "2bppIndexed", 2, 1, L::indexed, 1, 0, 0, 0, -1, no_alpha, false},
    {&GUID_WICPixelFormat4bppIndexed, "4bppIndexed", 4, 1, L::indexed, 1, 0, 0, 0, -1, no_alpha, false},
    {&GUID_WICPixelFormat8bppIndexed, "8bppIndexed", 8, 1, L::indexed, 1, 0, 0, 0, -1, no_alpha, false},
    {&GUID_WICPixelFormatBlackWhite, "BlackWhite", 1, 1, L::gray, 1, 0, 0, 0, -1, no_alpha, false},
    {&GUID_WICPixelFormat2bppGray, "2bppGray", 2, 1, L::gray, 1, 0, 0, 0, -1, no_alpha, false},
    {&GUID_WICPixelFormat4bppGray, "4bppGray", 4, 1, L::gray, 1, 0, 0, 0, -1, no_alpha, false},
    {&GUID_WICPixelFormat8bppGray, "8bppGray", 8, 1, L::gray, 1, 0, 0, 0, -1, no_alpha, false},
    {&GUID_WICPixelFormat16bppGray, "16bppGray", 16, 1, L::gray, 1, 0, 0, 0, -1, no_alpha, false},
    {&GUID_WICPixelFormat16bppBGR555, "16bppBGR555", 16, 3, L::bgr555, 1, 0, 0, 0, -1, no_alpha, false},
    {&GUID_WICPixelFormat16bppBGR565, "16bppBGR565", 16, 3, L::bgr565, 1, 0, 0, 0, -1, no_alpha, false},
    {&GUID_WICPixelFormat16bppBGRA5551, "16bppBGRA5551", 16, 4, L::bgra5551, 1, 0, 0, 0, 0, straight, false},
    {&GUID_WICPixelFormat24bppBGR, "24bppBGR", 24, 3, L::bytes, 3, 2, 1, 0, -1, no_alpha, false},
    {&GUID_WICPixelFormat24bppRGB, "24bppRGB", 24, 3, L::bytes, 3, 0, 1, 2, -1, no_alpha, false},
    {&GUID_WICPixelFormat32bppBGR, "32bppBGR", 32, 3, L::bytes, 4, 2, 1, 0, -1, no_alpha, true},
    {&GUID_WICPixelFormat32bppBGRA, "32bppBGRA", 32, 4, L::bytes, 4, 2, 1, 0, 3, straight, true},
    {&GUID_WICPixelFormat32bppPBGRA, "32bppPBGRA", 32, 4, L::bytes, 4, 2, 1, 0, 3, premul, true},
    {&GUID_WICPixelFormat32bppRGB, "32bppRGB", 32, 3, L::bytes, 4, 0, 1, 2, -1, no_alpha, true},
    {&GUID_WICPixelFormat32bppRGBA, "32bppRGBA", 32, 4, L::bytes, 4, 0, 1, 2, 3, straight, true},
    {&GUID_WICPixelFormat32bppPRGBA, "32bppPRGBA", 32, 4, L::bytes, 4, 0, 1, 2, 3, premul, true},
    {&GUID_WICPixelFormat48bppRGB, "48bppRGB", 48, 3, L::words, 3, 0, 1, 2, -1, no_alpha, false},
    {&GUID_WICPixelFormat48bppBGR, "48bppBGR", 48, 3, L::words, 3, 2, 1, 0, -1, no_alpha, false},
    {&GUID_WICPixelFormat64bppRGBA, "64bppRGBA", 64, 4, L::words, 4, 0, 1, 2, 3, straight, false},
    {&GUID_WICPixelFormat64bppBGRA, "64bppBGRA", 64, 4, L::words, 4, 2, 1, 0, 3, straight, false},
    {&GUID_WICPixelFormat64bppPRGBA, "64bppPRGBA", 64, 4, L::words, 4, 0, 1, 2, 3, premul, false},
    {&GUID_WICPixelFormat64bppBGRAFixedPoint, "64bppBGRAFixedPoint", 64, 4, L::fixed, 4, 2, 1, 0, 3, straight,
     false},
    {&GUID_WICPixelFormat32bppCMYK, "32bppCMYK", 32, 4, L::cmyk8, 4, 0, 0, 0, -1, no_alpha, false},
    {&GUID_WICPixelFormat64bppCMYK, "64bppCMYK", 64, 4, L::cmyk16, 4, 0, 0, 0, -1, no_alpha, false},
};

}  // namespace

// The count comes from the array's own size, so adding a row to k_formats needs no change here.
pixel_format_list all_pixel_formats() { return {k_formats, sizeof k_formats / sizeof k_formats[0]}; }

const pixel_format_info* find_pixel_format(const GUID& format) {
  // A linear scan over 28 rows. If one GUID appeared twice, the first row would win.
  for (const pixel_format_info& info : k_formats) {
    // The GUIDs are compared by value through each row's pointer, so a caller's own copy of a GUID
    // still matches.
    if (*info.guid == format) return &info;
  }
  // Any format not in the table, GUID_WICPixelFormatDontCare included, gives null.
  return nullptr;
}

bool is_indexed_format(const GUID& format) {
  const pixel_format_info* info = find_pixel_format(format);
  // An unknown format gives false rather than an error. 8bppGray also gives false, because its
  // layout is gray, not indexed.
  return info && info->indexed();
}

}  // namespace platform::imaging
