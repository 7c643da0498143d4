// Builds an icon file from the image switches of a switch map.
#pragma once

#include <ostream>

#include "tavrenso/system/switches.h"

namespace tavrenso {

// bitmap_entries: false stores PNG streams ("icon"), true 32-bit bitmaps
// ("icon2").
void make_icon(std::wostream& out, const wcmdlsw_t& switches, bool bitmap_entries);

}  // namespace tavrenso
