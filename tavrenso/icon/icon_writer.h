// Writes an image list as one icon file.
#pragma once

#include "tavrenso/imaging/image_list.h"
#include "tavrenso/system/path.h"

namespace tavrenso {

struct png_entries_t {};
struct bmp_entries_t {};

// The icon is built in a temporary file beside the output and moved over the
// output only when it is complete, so a failed build leaves an existing
// output as it was. Every failure is an exception; no temporary file stays.
void save_icon(const wpath_t& output, image_list& list, png_entries_t);
void save_icon(const wpath_t& output, image_list& list, bmp_entries_t);

}  // namespace tavrenso
