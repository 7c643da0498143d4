// Helpers the kernel stand-ins share: errno translation and the mapping of
// Windows-form paths to POSIX paths.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

namespace platform {

// The Win32 error code for a POSIX errno value.
DWORD win32_error_from_errno(int err);

// The same for a failure on posix_path: ENOENT becomes ERROR_PATH_NOT_FOUND
// when a folder on the way is missing.
DWORD win32_error_for_path(int err, const std::string& posix_path);

// Sets the thread's last error to win32_error_for_path and returns it.
DWORD set_last_error_from_errno(int err, const std::string& posix_path);

// Maps a Windows-form path to the POSIX path to hand to the system. Returns
// ERROR_SUCCESS, or the Win32 code for a name with no local counterpart
// (empty name, network share, device namespace); see docs/platform.md.
DWORD map_windows_path(std::wstring_view windows_path, std::string& posix_path);

}  // namespace platform
