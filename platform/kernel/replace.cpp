// Identity and access checks on an open temporary file.
#include "platform/replace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/detail/win32.h"

namespace platform {
namespace {

bool native(const wchar_t* name, std::string& path) {
  return name != nullptr && map_windows_path(name, path) == 0 && !path.empty();
}

}  // namespace

bool is_open_file(std::FILE* stream, const char* posix_name) {
  struct stat open_st {}, named_st {};
  return stream != nullptr && posix_name != nullptr && ::fstat(::fileno(stream), &open_st) == 0 &&
         ::lstat(posix_name, &named_st) == 0 && S_ISREG(named_st.st_mode) && S_ISREG(open_st.st_mode) &&
         open_st.st_dev == named_st.st_dev && open_st.st_ino == named_st.st_ino;
}

bool is_open_file(std::FILE* stream, const wchar_t* name) {
  std::string path;
  return native(name, path) && is_open_file(stream, path.c_str());
}

bool take_access_of(const char* posix_name, std::FILE* stream) {
  struct stat st {};
  if (stream == nullptr || posix_name == nullptr || ::lstat(posix_name, &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  const int fd = ::fileno(stream);
  // Owner first: a change of owner clears permission bits that the mode
  // then sets again. Not allowed to give the file away, a user may still
  // hand it to one of the user's own groups.
  if (::fchown(fd, st.st_uid, st.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
  return ::fchmod(fd, st.st_mode & 0777) == 0;
}

bool take_access_of(const wchar_t* name, std::FILE* stream) {
  std::string path;
  return native(name, path) && take_access_of(path.c_str(), stream);
}

}  // namespace platform
