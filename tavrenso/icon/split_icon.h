// Writes the images of an icon file as PNG files into a directory.
#pragma once

#include <cstdint>
#include <string>

#include "tavrenso/system/path.h"

namespace tavrenso {

// One PNG file per image, named stem_WxH.png; nothing is printed. Returns
// quietly when the icon is no existing regular file, the directory does not
// exist, or the header counts no image.
void split_icon(const wpath_t& icon, const wpath_t& directory);

// directory\stem_WxH.png for the first image of a size in one split, and
// stem_WxH_N.png for its N-th (N >= 2). Digits are plain ASCII whatever the
// global locale.
wpath_t split_file_name(const wpath_t& directory, const std::wstring& stem, std::uint32_t width,
                        std::uint32_t height, std::uint32_t ordinal);

}  // namespace tavrenso
