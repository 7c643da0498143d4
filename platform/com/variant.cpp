/*
 * Starts VARIANTs empty and clears the scalar and string types this layer produces.
 */
#include "platform/com.h"

namespace {
constexpr HRESULT DISP_E_BADVARTYPE = make_hresult(0x80020008u);
}

void VariantInit(VARIANT* v) {
  if (v == nullptr) return;
  v->vt = VT_EMPTY;
  v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
  v->dblVal = 0;
}

HRESULT VariantClear(VARIANT* v) {
  if (v == nullptr) return E_INVALIDARG;
  switch (v->vt) {
    case VT_EMPTY: case VT_I2: case VT_I4: case VT_R4: case VT_R8:
    case VT_BOOL: case VT_UI1: case VT_UI2: case VT_UI4:
      break;
    case VT_BSTR:
      // Strings in variants of this layer are task memory.
      CoTaskMemFree(v->bstrVal);
      break;
    default:
      // Any other type is refused, and the variant is left untouched.
      return DISP_E_BADVARTYPE;
  }
  VariantInit(v);
  return S_OK;
}
