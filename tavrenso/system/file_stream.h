// A write stream for the imaging component over an open FILE stream, so an
// encoder writes into a file the program already holds instead of opening
// one by name.
#pragma once

#include <cstdio>

#include "platform/shell.h"
#include "tavrenso/system/com.h"

namespace tavrenso {

// Writes go to file at its current position; the stream never closes it.
// A failed write or flush leaves the FILE stream's error flag set and gives
// STG_E_MEDIUMFULL (disk or quota full) or STG_E_WRITEFAULT. Reading,
// seeking and sizing are not offered.
_detail::com_ptr<IStream> write_stream_on(std::FILE* file);

}  // namespace tavrenso
