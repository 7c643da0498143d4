// Object creation: the layer registers one class, the imaging factory.
#include "com/apartment.h"
#include "imaging/objects.h"
#include "platform/imaging.h"

namespace {
constexpr HRESULT CLASS_E_NOAGGREGATION = make_hresult(0x80040110u);
constexpr DWORD clsctx_inproc = CLSCTX_INPROC_SERVER | 0x2 /* INPROC_HANDLER */;
}  // namespace

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!platform::com::in_apartment()) return CO_E_NOTINITIALIZED;
  if ((clsid != CLSID_WICImagingFactory && clsid != CLSID_WICImagingFactory1) ||
      (context & clsctx_inproc) == 0)
    return REGDB_E_CLASSNOTREG;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  IWICImagingFactory* factory = nullptr;
  HRESULT hr = platform::imaging::create_factory(&factory);
  if (FAILED(hr)) return hr;
  hr = factory->QueryInterface(riid, object);
  factory->Release();
  return hr;
}
