/*
 * Makes the two COM calls behind an apartment scope. Only RPC_E_CHANGED_MODE throws; S_OK, S_FALSE
 * and every other result go back to the caller.
 */
#include "tavrenso/system/com.h"

namespace tavrenso {
namespace _detail {

HRESULT basic_com::_Initialize(DWORD concurrency_model) {
  const HRESULT hr = CoInitializeEx(nullptr, concurrency_model);
  if (hr == RPC_E_CHANGED_MODE)
    throw win_os_error(
        "a previous call to CoInitializeEx specified a different concurrency model for the calling thread");
  return hr;
}

void basic_com::_Uninitialize() { CoUninitialize(); }

}  // namespace _detail
}  // namespace tavrenso
