// The runtime's stream opens: _wfopen (wchar_t and char16_t names) and the
// narrow crt::fopen, one rule for all. Reading opens only regular files.
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/crt.h"
#include "platform/detail/win32.h"
#include "platform/kernel.h"
#include "platform/text.h"

namespace {

struct stream_mode {
  int oflags;
  const char* fdopen_mode;
  bool read;  // 'r' or 'r+': only a regular file opens
};

FILE* fail(int err, DWORD code) {
  errno = err;
  SetLastError(code);
  return nullptr;
}

// r, w or a, then any of + b t x ("t" means nothing here; "x" only with w).
template <typename Char>
bool parse_mode(const Char* mode, stream_mode& m) {
  bool plus = false, exclusive = false;
  switch (mode[0]) {
    case 'r': m.oflags = 0; break;
    case 'w': m.oflags = O_CREAT | O_TRUNC; break;
    case 'a': m.oflags = O_CREAT | O_APPEND; break;
    default: return false;
  }
  for (const Char* c = mode + 1; *c; ++c) {
    if (*c == '+') plus = true;
    else if (*c == 'x' && mode[0] == 'w') exclusive = true;
    else if (*c != 'b' && *c != 't') return false;
  }
  m.oflags |= plus ? O_RDWR : (mode[0] == 'r' ? O_RDONLY : O_WRONLY);
  if (exclusive) m.oflags |= O_EXCL | O_NOFOLLOW;
  m.read = mode[0] == 'r';
  m.fdopen_mode = mode[0] == 'r' ? (plus ? "r+" : "r")
                  : mode[0] == 'w' ? (plus ? "w+" : "w")
                                   : (plus ? "a+" : "a");
  return true;
}

FILE* open_stream(std::wstring_view windows_name, const stream_mode& m) {
  std::string path;
  if (const DWORD e = platform::map_windows_path(windows_name, path)) return fail(ENOENT, e);
  // A folder is no stream; a FIFO, socket or device is not even opened for
  // reading (that could block or act on the device).
  struct stat st;
  if (m.read && stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return fail(EACCES, ERROR_ACCESS_DENIED);
  // O_NONBLOCK keeps the open of a FIFO from waiting for its other end.
  const int fd = open(path.c_str(), m.oflags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int err = errno;
    platform::set_last_error_from_errno(err, path);
    errno = err == EISDIR ? EACCES : err;
    return nullptr;
  }
  // Checked again on the descriptor: the entry may have been swapped meanwhile.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (m.read && !S_ISREG(st.st_mode))) {
    close(fd);
    return fail(EACCES, ERROR_ACCESS_DENIED);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* stream = fdopen(fd, m.fdopen_mode);
  if (stream == nullptr) {
    const int err = errno;
    close(fd);
    return fail(err, platform::win32_error_from_errno(err));
  }
  return stream;
}

template <typename Char>
bool valid_call(const void* name, const Char* mode, stream_mode& m) {
  if (name == nullptr || mode == nullptr || !parse_mode(mode, m)) {
    fail(EINVAL, ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

}  // namespace

FILE* _wfopen(const wchar_t* name, const wchar_t* mode) {
  stream_mode m;
  if (!valid_call(name, mode, m)) return nullptr;
  return open_stream(name, m);
}

FILE* _wfopen(const char16_t* name, const char16_t* mode) {
  stream_mode m;
  if (!valid_call(name, mode, m)) return nullptr;
  std::wstring text;
  if (!platform::name_from_utf16(name, text)) return fail(EINVAL, ERROR_INVALID_NAME);
  return open_stream(text, m);
}

namespace crt {
FILE* fopen(const char* name, const char* mode) {
  stream_mode m;
  if (!valid_call(name, mode, m)) return nullptr;
  // Bytes that are no UTF-8 are escaped and restored by the path mapping.
  return open_stream(platform::from_utf8(name), m);
}
}  // namespace crt
