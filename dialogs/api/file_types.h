// The block's type list as the dialog takes it, and its default extension.
#pragma once

#include "dialogs.h"
#include "dialogs/classes/file_dlg.h"

namespace dialogs_api {

constexpr unsigned list_limit = 100;  // most types and combo items read

// Sets the types (at most 100, up to the first incomplete pair) and, when
// the first pair is complete, the default extension: the text after the
// last dot of the patterns of pair `index` (1-based); none for index 0, a
// pair past an incomplete one, or patterns without a dot. Each text of the
// block is read once.
void apply_file_types(windows::dialogs::file_dlg& dialog, const dlg_filter_pair_t* filters, unsigned index);

}  // namespace dialogs_api
