// The toolkit session: GTK starts with the first dialog object, on that
// thread, and is only ever used there.
#pragma once

#include "platform/types.h"

namespace platform::dialogs {

// No display to open.
constexpr HRESULT E_NO_DISPLAY = HRESULT_FROM_WIN32(4319 /* ERROR_DEVICE_NOT_AVAILABLE */);
// A dialog asked for on a thread other than the toolkit's.
constexpr HRESULT E_WRONG_THREAD = make_hresult(0x8001010Eu /* RPC_E_WRONG_THREAD */);

// S_OK when the calling thread may use the toolkit (starting it if needed).
HRESULT enter_toolkit();

}  // namespace platform::dialogs
