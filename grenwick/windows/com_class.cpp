#include "grenwick/windows/com_class.h"

#include "grenwick/windows/windows_error.h"

namespace grenwick::windows::com {

com_class::com_class(int mode) {
  if (counter_ >= count_limit) return;
  if (++counter_ != 1) return;
  const DWORD model = mode == -1 ? COINIT_APARTMENTTHREADED : static_cast<DWORD>(mode);
  // The count stays raised after a clash: the thread is in COM all the same.
  if (CoInitializeEx(nullptr, model) == RPC_E_CHANGED_MODE)
    throw windows_error(
        "A previous call to CoInitializeEx specified a different concurrency model for the calling thread.");
}

com_class::~com_class() {
  if (counter_ == 0) return;
  if (--counter_ == 0) CoUninitialize();
}

}  // namespace grenwick::windows::com
