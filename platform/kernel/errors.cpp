// Thread-local last error, errno translation, system message texts and the
// local heap that FormatMessageA allocates from.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "platform/detail/win32.h"
#include "platform/kernel.h"

namespace {

// Each thread keeps its own value, starting at ERROR_SUCCESS; SetLastError and
// set_last_error_from_errno write it and GetLastError reads it back, so an error set on one thread
// is never seen on another.
thread_local DWORD g_last_error = ERROR_SUCCESS;

struct message_entry {
  DWORD code;
  const char* text;
};

// Texts of the codes this layer reports, ending in "\r\n" like system texts.
const message_entry kMessages[] = {
    {ERROR_SUCCESS, "The operation succeeded.\r\n"},
    {ERROR_INVALID_FUNCTION, "The function is not valid for this object.\r\n"},
    {ERROR_FILE_NOT_FOUND, "The file does not exist.\r\n"},
    {ERROR_PATH_NOT_FOUND, "A folder on the path does not exist.\r\n"},
    {ERROR_TOO_MANY_OPEN_FILES, "Too many files are open.\r\n"},
    {ERROR_ACCESS_DENIED, "Access was denied.\r\n"},
    {ERROR_INVALID_HANDLE, "The handle is not valid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "There is not enough memory for this operation.\r\n"},
    {ERROR_OUTOFMEMORY, "The system ran out of memory.\r\n"},
    {ERROR_NOT_SAME_DEVICE, "The file cannot be moved to another device.\r\n"},
    {ERROR_WRITE_PROTECT, "The medium is write-protected.\r\n"},
    {ERROR_WRITE_FAULT, "The device could not be written to.\r\n"},
    {ERROR_READ_FAULT, "The device could not be read from.\r\n"},
    {ERROR_GEN_FAILURE, "The device reported a failure.\r\n"},
    {ERROR_SHARING_VIOLATION, "The file is in use and cannot be accessed.\r\n"},
    {ERROR_HANDLE_DISK_FULL, "The disk is full.\r\n"},
    {ERROR_NOT_SUPPORTED, "The request is not supported.\r\n"},
    {ERROR_BAD_NETPATH, "The network path cannot be reached.\r\n"},
    {ERROR_FILE_EXISTS, "The file already exists.\r\n"},
    {ERROR_INVALID_PARAMETER, "A parameter is not valid.\r\n"},
    {ERROR_DISK_FULL, "There is not enough space left on the disk.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, "The buffer is too small for the data.\r\n"},
    {ERROR_INVALID_NAME, "The file name, folder name or volume label is not valid.\r\n"},
    {ERROR_DIR_NOT_EMPTY, "The folder is not empty.\r\n"},
    {ERROR_ALREADY_EXISTS, "The name is already in use.\r\n"},
    {ERROR_FILENAME_EXCED_RANGE, "The file name or path is too long.\r\n"},
    {ERROR_FILE_TOO_LARGE, "The file is too large for this operation.\r\n"},
    {ERROR_INVALID_FLAGS, "The flags are not valid.\r\n"},
    {ERROR_NO_UNICODE_TRANSLATION, "A character has no mapping in the code page.\r\n"},
    {ERROR_CANT_RESOLVE_FILENAME, "The file name cannot be resolved (too many symbolic links).\r\n"},
};

// Linear search through kMessages; a code with no entry yields nullptr, which FormatMessageA
// reports as ERROR_MR_MID_NOT_FOUND.
const char* message_text(DWORD code) {
  for (const message_entry& e : kMessages)
    if (e.code == code) return e.text;
  return nullptr;
}

}  // namespace

namespace platform {

// Several errno values collapse into one code (EACCES, EPERM and EISDIR all become access denied),
// 0 gives ERROR_SUCCESS, and any value not listed falls back to ERROR_GEN_FAILURE.
DWORD win32_error_from_errno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EIO: return ERROR_GEN_FAILURE;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case EILSEQ: return ERROR_NO_UNICODE_TRANSLATION;
    case ENOSYS:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    default: return ERROR_GEN_FAILURE;
  }
}

// Only ENOENT is refined. For "/a/b/c" the last slash gives parent "/a/b"; if that is missing or
// not a folder the result is ERROR_PATH_NOT_FOUND, otherwise the plain mapping gives
// ERROR_FILE_NOT_FOUND. A path without a slash, or with only the leading one as in "/x", skips the
// check.
DWORD win32_error_for_path(int err, const std::string& posix_path) {
  if (err == ENOENT) {
    // Windows tells a missing folder on the way from a missing last name.
    const std::size_t slash = posix_path.find_last_of('/');
    if (slash != std::string::npos && slash != 0) {
      struct stat st;
      const std::string parent = posix_path.substr(0, slash);
      if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
    }
  }
  return win32_error_from_errno(err);
}

// Stores the mapped code for GetLastError and also returns it, so a caller can record it and
// branch on it in one step.
DWORD set_last_error_from_errno(int err, const std::string& posix_path) {
  g_last_error = win32_error_for_path(err, posix_path);
  return g_last_error;
}

}  // namespace platform

DWORD GetLastError() { return g_last_error; }

void SetLastError(DWORD code) { g_last_error = code; }

// Handles only FORMAT_MESSAGE_FROM_SYSTEM lookups in kMessages; returns the text length without
// its terminating NUL, or 0 with the last error set.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD message_id, DWORD language, LPSTR buffer,
                     DWORD size, va_list* arguments) {
  (void)source;
  (void)language;  // one language only
  (void)arguments;  // no text has inserts
  // These flags ask for sources or argument forms this function does not handle, so they are
  // rejected rather than silently ignored.
  constexpr DWORD kUnsupported = 0x400 /* FROM_STRING */ | 0x800 /* FROM_HMODULE */ |
                                 0x2000 /* ARGUMENT_ARRAY */;
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || (flags & kUnsupported) || buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* text = message_text(message_id);
  if (text == nullptr) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  const std::size_t length = std::strlen(text);
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer is really the address of an LPSTR that receives a
  // LocalAlloc block, to be released with LocalFree, and size is a minimum: a 26-character text
  // with size 0 gets 27 bytes, with size 64 gets 64.
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    const std::size_t bytes = length + 1 > size ? length + 1 : size;
    auto mem = static_cast<char*>(LocalAlloc(LMEM_FIXED, bytes));
    if (mem == nullptr) return 0;  // LocalAlloc set the error
    std::memcpy(mem, text, length + 1);
    *reinterpret_cast<LPSTR*>(buffer) = mem;
  } else {
    // size counts the terminating NUL, so a 26-character text needs at least 27.
    if (size < length + 1) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(buffer, text, length + 1);
  }
  return static_cast<DWORD>(length);
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  // Zero is raised to one byte so that a successful call returns a non-null block, distinct from
  // the failure value.
  if (bytes == 0) bytes = 1;  // a valid block even for no bytes
  // Only LMEM_ZEROINIT is examined; other flags such as LMEM_FIXED make no difference here.
  void* mem = (flags & LMEM_ZEROINIT) ? std::calloc(1, bytes) : std::malloc(bytes);
  if (mem == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return mem;
}

HLOCAL LocalFree(HLOCAL mem) {
  // std::free accepts null, and the nullptr result is what callers read as success.
  std::free(mem);
  return nullptr;
}
