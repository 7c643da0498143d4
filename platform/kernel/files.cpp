// CreateFileW / GetFileInformationByHandle / CloseHandle / DeleteFileW over
// POSIX calls.
#include <cerrno>
#include <cstdint>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/detail/win32.h"
#include "platform/kernel.h"

namespace {

constexpr std::uint32_t kFileMagic = 0x46494C45u;  // guards against foreign pointers

struct kernel_file {
  std::uint32_t magic;
  int fd;
  bool hidden;
};

kernel_file* as_file(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
  auto f = static_cast<kernel_file*>(h);
  return f->magic == kFileMagic ? f : nullptr;
}

// A name starting with '.' is hidden; "." and ".." are references, not names.
bool hidden_name(const std::string& posix_path) {
  std::string p = posix_path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const std::size_t slash = p.find_last_of('/');
  const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  return name.size() > 1 && name[0] == '.' && name != "..";
}

FILETIME to_filetime(const struct timespec& ts) {
  // 100-nanosecond intervals since 1601-01-01.
  const std::int64_t ticks =
      (static_cast<std::int64_t>(ts.tv_sec) + 11644473600LL) * 10000000LL + ts.tv_nsec / 100;
  const auto u = ticks < 0 ? 0u : static_cast<std::uint64_t>(ticks);
  return {static_cast<DWORD>(u & 0xFFFFFFFFu), static_cast<DWORD>(u >> 32)};
}

HANDLE fail(DWORD code) {
  SetLastError(code);
  return INVALID_HANDLE_VALUE;
}

HANDLE fail_errno(int err, const std::string& path) {
  platform::set_last_error_from_errno(err, path);
  return INVALID_HANDLE_VALUE;
}

// Opens an existing entry without write access. FIFOs, sockets and devices
// are never opened for real (that could block or act on a device): they get
// a path-only descriptor, enough for the status query.
int open_for_query(const std::string& path, DWORD access, DWORD flags, int& err) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    err = errno;
    return -1;
  }
  if (S_ISDIR(st.st_mode) && !(flags & FILE_FLAG_BACKUP_SEMANTICS)) {
    err = EACCES;  // directories open only with backup semantics
    return -1;
  }
  const bool plain = S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
  int fd;
  if (plain && (access & GENERIC_READ)) {
    // O_NONBLOCK: should the entry be swapped for a FIFO meanwhile, the open
    // still returns at once.
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } else {
    fd = open(path.c_str(), O_PATH | O_CLOEXEC);
  }
  if (fd < 0) err = errno;
  return fd;
}

}  // namespace

HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, void* security, DWORD disposition,
                   DWORD flags, HANDLE template_file) {
  (void)share;  // POSIX has no share modes
  (void)security;
  (void)template_file;
  if (name == nullptr) return fail(ERROR_INVALID_PARAMETER);
  std::string path;
  if (const DWORD e = platform::map_windows_path(name, path)) return fail(e);

  const bool read = (access & GENERIC_READ) != 0;
  const bool write = (access & GENERIC_WRITE) != 0;
  int oflags = (read && write) ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  oflags |= O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  int fd = -1;
  int err = 0;
  switch (disposition) {
    case OPEN_EXISTING:
      if (!write) {
        fd = open_for_query(path, access, flags, err);
      } else {
        fd = open(path.c_str(), oflags);
        if (fd < 0) err = errno;
      }
      break;
    case CREATE_NEW:
      // Exclusive: never follows a planted symbolic link, never reuses a name.
      fd = open(path.c_str(), oflags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
      if (fd < 0) err = errno;
      break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
    case TRUNCATE_EXISTING:
      return fail(ERROR_NOT_SUPPORTED);  // no caller needs them
    default:
      return fail(ERROR_INVALID_PARAMETER);
  }
  if (fd < 0) return fail_errno(err, path);
  auto f = new kernel_file{kFileMagic, fd, hidden_name(path)};
  SetLastError(ERROR_SUCCESS);
  return f;
}

BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
  kernel_file* f = as_file(file);
  if (f == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat st;
  if (fstat(f->fd, &st) != 0) {
    SetLastError(platform::win32_error_from_errno(errno));
    return FALSE;
  }
  DWORD attributes = 0;
  std::uint64_t size = 0;
  if (S_ISDIR(st.st_mode)) {
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
  } else if (S_ISREG(st.st_mode)) {
    attributes |= FILE_ATTRIBUTE_ARCHIVE;
    size = static_cast<std::uint64_t>(st.st_size);
  } else {
    attributes |= FILE_ATTRIBUTE_DEVICE;  // FIFO, socket or device: neither file nor folder
  }
  if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  if (f->hidden) attributes |= FILE_ATTRIBUTE_HIDDEN;

  *info = BY_HANDLE_FILE_INFORMATION{};
  info->dwFileAttributes = attributes;
  info->ftCreationTime = to_filetime(st.st_mtim);  // no birth time in struct stat
  info->ftLastAccessTime = to_filetime(st.st_atim);
  info->ftLastWriteTime = to_filetime(st.st_mtim);
  info->dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev);
  info->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  info->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
  info->nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
  info->nFileIndexHigh = static_cast<DWORD>(static_cast<std::uint64_t>(st.st_ino) >> 32);
  info->nFileIndexLow = static_cast<DWORD>(st.st_ino & 0xFFFFFFFFu);
  return TRUE;
}

BOOL CloseHandle(HANDLE h) {
  kernel_file* f = as_file(h);
  if (f == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  f->magic = 0;
  close(f->fd);  // the descriptor is gone even when close reports an error
  delete f;
  return TRUE;
}

BOOL DeleteFileW(LPCWSTR name) {
  if (name == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path;
  if (const DWORD e = platform::map_windows_path(name, path)) {
    SetLastError(e);
    return FALSE;
  }
  if (unlink(path.c_str()) != 0) {
    platform::set_last_error_from_errno(errno, path);
    return FALSE;
  }
  return TRUE;
}
