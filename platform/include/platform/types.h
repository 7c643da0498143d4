// Basic Win32 scalar types and result codes used across the platform layer.
#pragma once

#include <cstdint>
#include <cstddef>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using INT = std::int32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using ULONGLONG = std::uint64_t;
using LONGLONG = std::int64_t;
using BOOL = std::int32_t;
using HRESULT = std::int32_t;
using WCHAR = wchar_t;  // one code point per unit on this platform
using OLECHAR = wchar_t;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using LPOLESTR = wchar_t*;
using LPCOLESTR = const wchar_t*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using HANDLE = void*;
using HLOCAL = void*;
using SIZE_T = std::size_t;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Reinterprets the unsigned bit pattern as a signed value, so every code with the top bit set,
// such as 0x80004005, comes out negative.
constexpr HRESULT make_hresult(std::uint32_t v) { return static_cast<HRESULT>(v); }
// Only the sign bit decides: S_FALSE (1) and every other non-negative value count as success, so
// test FAILED rather than comparing with S_OK when a call may return S_FALSE.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
// A Win32 error code as an HRESULT (facility WIN32).
constexpr HRESULT HRESULT_FROM_WIN32(DWORD e) {
  // Keeps the low 16 bits and puts them under 0x8007: for example 5 gives 0x80070005, the same
  // bits as E_ACCESSDENIED, while 0 stays 0 (S_OK) instead of becoming a failure.
  return e == 0 ? 0 : static_cast<HRESULT>((e & 0xFFFFu) | 0x80070000u);
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = make_hresult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = make_hresult(0x80004002u);
constexpr HRESULT E_POINTER = make_hresult(0x80004003u);
constexpr HRESULT E_ABORT = make_hresult(0x80004004u);
constexpr HRESULT E_FAIL = make_hresult(0x80004005u);
constexpr HRESULT E_UNEXPECTED = make_hresult(0x8000FFFFu);
// This and the next two carry the 0x8007 prefix that HRESULT_FROM_WIN32 produces, so a converted
// Win32 code can compare equal to them.
constexpr HRESULT E_ACCESSDENIED = make_hresult(0x80070005u);
constexpr HRESULT E_OUTOFMEMORY = make_hresult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = make_hresult(0x80070057u);
constexpr HRESULT STG_E_FILENOTFOUND = make_hresult(0x80030002u);
constexpr HRESULT STG_E_PATHNOTFOUND = make_hresult(0x80030003u);
constexpr HRESULT STG_E_ACCESSDENIED = make_hresult(0x80030005u);
constexpr HRESULT STG_E_WRITEFAULT = make_hresult(0x8003001Du);
constexpr HRESULT STG_E_MEDIUMFULL = make_hresult(0x80030070u);
constexpr HRESULT REGDB_E_CLASSNOTREG = make_hresult(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = make_hresult(0x800401F0u);
constexpr HRESULT RPC_E_CHANGED_MODE = make_hresult(0x80010106u);
