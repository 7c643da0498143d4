// Object creation from the class registry: the imaging factory and the file
// dialogs register themselves when their layers are linked in.
#include "com/apartment.h"
#include "com/class_registry.h"

namespace {
constexpr HRESULT CLASS_E_NOAGGREGATION = make_hresult(0x80040110u);
constexpr DWORD clsctx_inproc = CLSCTX_INPROC_SERVER | 0x2 /* INPROC_HANDLER */;
}  // namespace

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!platform::com::in_apartment()) return CO_E_NOTINITIALIZED;
  const platform::com::class_maker make = platform::com::find_class(clsid);
  if (make == nullptr || (context & clsctx_inproc) == 0) return REGDB_E_CLASSNOTREG;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  return make(riid, object);
}
