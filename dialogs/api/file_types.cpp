#include "dialogs/api/file_types.h"

#include "dialogs/api/block_text.h"

namespace dialogs_api {
namespace {

bool complete(const dlg_filter_pair_t& pair) { return pair.name != nullptr && pair.spec != nullptr; }
bool is_dot(wchar_t c) { return c == L'.'; }

}  // namespace

void apply_file_types(windows::dialogs::file_dlg& dialog, const dlg_filter_pair_t* filters, unsigned index) {
  if (filters == nullptr || !complete(filters[0])) return;
  windows::dialogs::filters_t types;
  for (unsigned i = 0; i < list_limit && complete(filters[i]); ++i)
    types.emplace_back(wide_from(filters[i].name), wide_from(filters[i].spec));
  dialog.set_file_types(types, index == 0 ? 1 : index);
  apply_default_extension(dialog, filters, index);
}

void apply_default_extension(windows::dialogs::file_dlg& dialog, const dlg_filter_pair_t* filters,
                             unsigned index) {
  if (filters == nullptr || !complete(filters[0])) return;
  for (unsigned i = 1; complete(filters[i - 1]) && i < index + 1; ++i) {
    if (i != index) continue;
    const std::wstring patterns = wide_from(filters[i - 1].spec);
    for (std::size_t at = patterns.size(); at-- > 0;) {
      if (is_dot(patterns[at])) {
        dialog.set_default_extension(patterns.substr(at + 1));
        break;
      }
    }
  }
}

}  // namespace dialogs_api
