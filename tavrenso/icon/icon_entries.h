// Saving one image as the entry of an icon: a PNG stream, or a 32-bit bitmap
// of double height whose upper half is an all-zero mask area.
#pragma once

#include <cstdio>

#include "platform/imaging.h"
#include "tavrenso/imaging/bitmap.h"
#include "tavrenso/system/path.h"

namespace tavrenso {

// Sets no encoder option; both arguments are ignored.
HRESULT no_encoder_options(IPropertyBag2* options, const char* cookie);

// Both write into an open file from its position; a failed write sets the
// file's error flag.

// Through the program's own PNG writer.
void save_png_entry(std::FILE* file, _win::WICBitmap& bitmap);

// A bitmap file whose first 14 bytes (its file header) the icon leaves out;
// the list's bitmap is not changed.
void save_bmp_entry(std::FILE* file, const _win::WICBitmap& bitmap);

}  // namespace tavrenso
