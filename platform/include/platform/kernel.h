// Win32 kernel calls the programs rely on, implemented over POSIX.
// Wide text holds one code point per wchar_t. Paths arrive in Windows form
// (backslashes) and are mapped to POSIX paths (see docs/platform.md).
#pragma once

#include <cstdarg>
#include <cstdio>
#include <type_traits>

#include "platform/types.h"

// Win32 error codes the layer reports through GetLastError.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_FUNCTION = 1;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_OUTOFMEMORY = 14;
constexpr DWORD ERROR_NOT_SAME_DEVICE = 17;
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
constexpr DWORD ERROR_GEN_FAILURE = 31;
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_HANDLE_DISK_FULL = 39;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_BAD_NETPATH = 53;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_FILE_TOO_LARGE = 223;
constexpr DWORD ERROR_MR_MID_NOT_FOUND = 317;
constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
constexpr DWORD ERROR_CANT_RESOLVE_FILENAME = 1921;

// CreateFileW arguments.
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 1;
constexpr DWORD FILE_SHARE_WRITE = 2;
constexpr DWORD FILE_SHARE_DELETE = 4;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000u;

// File attributes.
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
constexpr DWORD FILE_ATTRIBUTE_SPARSE_FILE = 0x200;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr DWORD FILE_ATTRIBUTE_COMPRESSED = 0x800;
constexpr DWORD FILE_ATTRIBUTE_OFFLINE = 0x1000;
constexpr DWORD FILE_ATTRIBUTE_ENCRYPTED = 0x4000;
// Set by this layer for entries that are neither a regular file nor a
// directory (FIFO, socket, device); such entries are never opened.
constexpr DWORD FILE_ATTRIBUTE_DEVICE = 0x40;

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)))

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
};

// FormatMessageA flags and languages.
constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;
constexpr DWORD LANG_USER_DEFAULT = 0x400;

// LocalAlloc flags.
constexpr UINT LMEM_FIXED = 0;
constexpr UINT LMEM_ZEROINIT = 0x40;

// Code pages of MultiByteToWideChar.
constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF7 = 65000;
constexpr UINT CP_UTF8 = 65001;
// MultiByteToWideChar flags: precomposed is accepted (and ignored) for CP_ACP;
// MB_ERR_INVALID_CHARS makes an invalid UTF-8 sequence fail the call.
constexpr DWORD MB_PRECOMPOSED = 0x1;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;

// The whole command line, rebuilt from this process's argv as a Windows user
// would have typed it. The text lives for the process.
LPWSTR GetCommandLineW();

HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD share, void* security, DWORD disposition,
                   DWORD flags, HANDLE template_file);
BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info);
BOOL CloseHandle(HANDLE h);
BOOL DeleteFileW(LPCWSTR name);
// Renames from to to in one step. With MOVEFILE_REPLACE_EXISTING an existing
// regular file named to is replaced; a folder, a device, a link or a file
// marked read-only never is (ERROR_ACCESS_DENIED). Without it an existing to
// fails with ERROR_ALREADY_EXISTS. Both names must be on one file system.
constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);

DWORD GetLastError();
void SetLastError(DWORD code);

// Only FORMAT_MESSAGE_FROM_SYSTEM is supported. With ALLOCATE_BUFFER, buffer
// is really an LPSTR* and receives a LocalAlloc'd text; otherwise the text is
// copied into buffer (size bytes). A code without text returns 0.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD message_id, DWORD language, LPSTR buffer,
                     DWORD size, va_list* arguments);
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL LocalFree(HLOCAL mem);

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR bytes, int count, LPWSTR out,
                        int capacity);

// The 16-bit forms count UTF-16 units: a character beyond the BMP takes two.
// Invalid UTF-8 (each maximal ill-formed part) and unpaired surrogates become
// U+FFFD. UTF-7 is written as Windows writes it (see docs/platform.md).
// MultiByteToWideChar's 16-bit form is a template only so that a bare
// nullptr still picks the wchar_t form; pass a char16_t* to pick this one.
namespace platform {
namespace detail {
int multibyte_to_utf16(UINT code_page, DWORD flags, LPCSTR bytes, int count, char16_t* out,
                       int capacity);
}  // namespace detail
}  // namespace platform
template <typename Unit, std::enable_if_t<std::is_same_v<Unit, char16_t>, int> = 0>
int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR bytes, int count, Unit* out,
                        int capacity) {
  return platform::detail::multibyte_to_utf16(code_page, flags, bytes, count, out, capacity);
}
// Flags must be 0 and both default-character arguments null.
int WideCharToMultiByte(UINT code_page, DWORD flags, const char16_t* units, int count, LPSTR out,
                        int capacity, LPCSTR default_char, BOOL* used_default);

// The runtime library's wide-path open; the char16_t form takes UTF-16 (a
// name with an unpaired surrogate does not open). Reading ("r", "r+") opens
// only regular files: anything else fails at once with EACCES.
FILE* _wfopen(const wchar_t* name, const wchar_t* mode);
FILE* _wfopen(const char16_t* name, const char16_t* mode);
