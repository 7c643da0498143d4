#include "dialogs/api/file_types.h"

#include "dialogs/api/block_text.h"

namespace dialogs_api {
namespace {

bool complete(const dlg_filter_pair_t& pair) { return pair.name != nullptr && pair.spec != nullptr; }

}  // namespace

void apply_file_types(windows::dialogs::file_dlg& dialog, const dlg_filter_pair_t* filters, unsigned index) {
  if (filters == nullptr || !complete(filters[0])) return;
  windows::dialogs::filters_t types;
  for (unsigned i = 0; i < list_limit && complete(filters[i]); ++i)
    types.emplace_back(wide_from(filters[i].name), wide_from(filters[i].spec));
  dialog.set_file_types(types, index == 0 ? 1 : index);

  // The default extension: the chosen pair's patterns, taken from the list
  // or, past its hundred, read here; every pair up to it must be complete.
  if (index == 0) return;
  for (std::size_t i = types.size(); i < index; ++i)
    if (!complete(filters[i])) return;
  const std::wstring patterns = index <= types.size() ? types[index - 1].spec : wide_from(filters[index - 1].spec);
  const std::size_t dot = patterns.rfind(L'.');
  if (dot != std::wstring::npos) dialog.set_default_extension(patterns.substr(dot + 1));
}

}  // namespace dialogs_api
