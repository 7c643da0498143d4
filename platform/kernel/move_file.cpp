// MoveFileExW over rename(2): the way a finished file replaces another in one
// step, so a reader never sees it half written.
#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/detail/win32.h"
#include "platform/kernel.h"

namespace {

BOOL fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

}  // namespace

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags) {
  if (from == nullptr || to == nullptr || (flags & ~MOVEFILE_REPLACE_EXISTING) != 0)
    return fail(ERROR_INVALID_PARAMETER);
  std::string source, target;
  if (const DWORD e = platform::map_windows_path(from, source)) return fail(e);
  if (const DWORD e = platform::map_windows_path(to, target)) return fail(e);

  struct stat st;
  if (lstat(target.c_str(), &st) == 0) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) return fail(ERROR_ALREADY_EXISTS);
    // Only a regular file is replaced: never a folder or a device, nor a file
    // marked read-only. Nor a link: renaming over it would drop the link
    // (think of /dev/stdout) instead of writing where it points.
    if (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR)) return fail(ERROR_ACCESS_DENIED);
  } else if (errno != ENOENT) {
    platform::set_last_error_from_errno(errno, target);
    return FALSE;
  }

  const unsigned int rename_flags = (flags & MOVEFILE_REPLACE_EXISTING) ? 0u : RENAME_NOREPLACE;
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), rename_flags) != 0) {
    const int err = errno;
    if (err == EEXIST) return fail(ERROR_ALREADY_EXISTS);
    if (err == ENOENT && lstat(source.c_str(), &st) == 0) return fail(ERROR_PATH_NOT_FOUND);  // target's folder
    platform::set_last_error_from_errno(err, source);
    return FALSE;
  }
  return TRUE;
}
