// The block's type list as the dialog takes it, and its default extension.
#pragma once

#include "dialogs.h"
#include "dialogs/classes/file_dlg.h"

namespace dialogs_api {

constexpr unsigned list_limit = 100;  // most types and combo items read

// Sets the types (at most 100, up to the first incomplete pair) and the
// default extension, when the first pair is complete.
void apply_file_types(windows::dialogs::file_dlg& dialog, const dlg_filter_pair_t* filters, unsigned index);

// The extension after the last dot of the pattern list of pair `index`
// (1-based), through set_default_extension; nothing for index 0 or a list
// without a dot.
void apply_default_extension(windows::dialogs::file_dlg& dialog, const dlg_filter_pair_t* filters,
                             unsigned index);

}  // namespace dialogs_api
