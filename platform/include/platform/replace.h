// Replacing a file by a finished temporary one: what to check and carry over
// before the rename. Extensions of our own; names are Windows forms as
// elsewhere, and each call has a twin for a POSIX path (const char*), which
// the Windows form maps to.
#pragma once

#include <cstdio>

namespace platform {

// True when `name`, not followed if it is a link, is the very regular file
// open as `stream`: nobody swapped the entry since it was created.
bool is_open_file(std::FILE* stream, const wchar_t* name);
bool is_open_file(std::FILE* stream, const char* posix_name);

// Gives the file open as `stream` the permission bits of the regular file
// `name` (set-id and sticky bits are left out) and, as far as the process
// may set them, its owner and group. False, with nothing changed, when `name`
// is not a regular file (or missing) or `stream` cannot take them.
bool take_access_of(const wchar_t* name, std::FILE* stream);
bool take_access_of(const char* posix_name, std::FILE* stream);

}  // namespace platform
