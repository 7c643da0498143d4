// The subset of COM the programs use: GUIDs, IUnknown, apartments, object
// creation, VARIANT and task memory. Interfaces are abstract C++ classes.
#pragma once

#include <cstring>

#include "platform/types.h"

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
inline BOOL IsEqualGUID(REFGUID a, REFGUID b) { return a == b ? TRUE : FALSE; }
extern const GUID GUID_NULL;  // all zero: names no class or interface

// Interface identifier of an interface type: uuid_of<IWICBitmap>().
template <class I>
const IID& uuid_of();

#define PLATFORM_DECLARE_IID(I)    \
  struct I;                        \
  extern const IID IID_##I;        \
  template <>                      \
  inline const IID& uuid_of<I>() { \
    return IID_##I;                \
  }

PLATFORM_DECLARE_IID(IUnknown)

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

// Apartments. Per thread: the first successful CoInitializeEx fixes the
// model; asking for another answers RPC_E_CHANGED_MODE; nested calls of the
// same model answer S_FALSE and must be balanced by CoUninitialize.
constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
HRESULT CoInitializeEx(void* reserved, DWORD co_init);
void CoUninitialize();

// Object creation: the classes that layers register (the imaging factory,
// the file dialogs), each when its layer is linked in. Fails with CO_E_NOTINITIALIZED outside an apartment and
// REGDB_E_CLASSNOTREG for an unknown class.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object);

namespace platform::com {
// Makes a new object of a registered class and queries it for riid.
using class_maker = HRESULT (*)(REFIID riid, void** object);
// Registers (or, with null, removes) the maker of a class for
// CoCreateInstance; answers the maker it replaces. GUID_NULL is refused.
class_maker register_class(REFCLSID clsid, class_maker make);
}  // namespace platform::com

void* CoTaskMemAlloc(SIZE_T bytes);
void CoTaskMemFree(void* mem);

// VARIANT: only the members the programs and encoders use.
using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;
enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_BOOL = 11,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
};

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1, wReserved2, wReserved3;
  union {
    std::int32_t lVal;
    std::uint8_t bVal;
    std::int16_t iVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    std::uint16_t uiVal;
    std::uint32_t ulVal;
    wchar_t* bstrVal;
  };
};
void VariantInit(VARIANT* v);
HRESULT VariantClear(VARIANT* v);

// Parse "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (for tests and messages).
bool parse_guid(const char* text, GUID& out);
