// Streams over files, as the shell hands them to the imaging component.
#pragma once

#include "platform/com.h"

union LARGE_INTEGER {
  LONGLONG QuadPart;
};
union ULARGE_INTEGER {
  ULONGLONG QuadPart;
};

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

struct STATSTG {
  LPOLESTR pwcsName;  // always null here (STATFLAG_NONAME)
  DWORD type;
  ULARGE_INTEGER cbSize;
};
constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;

// Storage modes of SHCreateStreamOnFileEx.
constexpr DWORD STGM_READ = 0x0;
constexpr DWORD STGM_WRITE = 0x1;
constexpr DWORD STGM_READWRITE = 0x2;
constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x10;
constexpr DWORD STGM_SHARE_DENY_WRITE = 0x20;
constexpr DWORD STGM_SHARE_DENY_READ = 0x30;
constexpr DWORD STGM_SHARE_DENY_NONE = 0x40;
constexpr DWORD STGM_CREATE = 0x1000;
constexpr DWORD STGM_FAILIFTHERE = 0x0;

PLATFORM_DECLARE_IID(ISequentialStream)
PLATFORM_DECLARE_IID(IStream)

struct ISequentialStream : IUnknown {
  virtual HRESULT Read(void* buffer, ULONG bytes, ULONG* read) = 0;
  virtual HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) = 0;
};

struct IStream : ISequentialStream {
  virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* new_position) = 0;
  virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
};

// A stream over a file. Failures: 0x80070002 (missing
// file), 0x80070003 (missing directory), E_ACCESSDENIED, E_INVALIDARG.
// Write streams report a failed write, flush or close (disk full) as
// STG_E_MEDIUMFULL or STG_E_WRITEFAULT from Write/Commit; Release closes.
HRESULT SHCreateStreamOnFileEx(LPCWSTR file, DWORD mode, DWORD attributes, BOOL create,
                               IStream* template_stream, IStream** stream);

// A read/write stream over memory (tests and in-memory encoding).
HRESULT CreateStreamOnMemory(const void* initial, ULONG bytes, IStream** stream);
