// Per-thread apartments. Nothing is marshalled between apartments here: the
// state only decides what CoInitializeEx answers and whether the thread may
// create objects.
#include "com/apartment.h"

#include "platform/com.h"

namespace {

// Flags beside the model bit that callers may pass and that change nothing.
constexpr DWORD coinit_disable_ole1dde = 0x4;
constexpr DWORD coinit_speed_over_memory = 0x8;
constexpr DWORD known_flags = COINIT_APARTMENTTHREADED | coinit_disable_ole1dde | coinit_speed_over_memory;

struct apartment_state {
  unsigned long depth = 0;  // balanced successful CoInitializeEx calls
  DWORD model = 0;          // valid while depth > 0
};

thread_local apartment_state current;

}  // namespace

namespace platform::com {

bool in_apartment() { return current.depth > 0; }

}  // namespace platform::com

HRESULT CoInitializeEx(void* reserved, DWORD co_init) {
  if (reserved != nullptr || (co_init & ~known_flags) != 0) return E_INVALIDARG;
  const DWORD model = co_init & COINIT_APARTMENTTHREADED;
  if (current.depth == 0) {
    current.model = model;
    current.depth = 1;
    return S_OK;
  }
  if (current.model != model) return RPC_E_CHANGED_MODE;
  if (current.depth == ~0ul) return E_UNEXPECTED;
  ++current.depth;
  return S_FALSE;
}

void CoUninitialize() {
  // An unbalanced call is ignored, as there is nothing to leave.
  if (current.depth > 0) --current.depth;
}
