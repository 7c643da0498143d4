// Runs a GtkFileChooserDialog for a dialog object's state, modally.
#pragma once

#include "dialogs/chooser_state.h"

namespace platform::dialogs {

// S_OK when confirmed (state.result then holds the local path),
// HRESULT_FROM_WIN32(ERROR_CANCELLED) for Cancel or a closed window, E_FAIL
// otherwise. The combo boxes' selections are read back on confirmation.
HRESULT show_chooser(chooser_state& state, HWND owner);

}  // namespace platform::dialogs
