/*
 * Creates the shell's open or save dialog inside its own COM apartment and wraps its calls.
 * Options are translated between the library's bits and the shell's flags, types and folder are
 * set before show, and afterwards the result is read as a name of the asked form. Each method
 * checks valid() and, without a dialog, does nothing or answers a neutral value. Failed HRESULTs
 * become exceptions through check_hresult. The derived classes query the open or save interface
 * right after the base has created the dialog.
 */
#include "dialogs/classes/file_dlg.h"

#include "dialogs/classes/options.h"
#include "grenwick/windows/finally.h"
#include "grenwick/windows/windows_error.h"

namespace windows::dialogs {

using grenwick::windows::check_hresult;

const CLSID& dialog_class_id(dialog_kind kind) {
  switch (kind) {
    case dialog_kind::open:
      return CLSID_FileOpenDialog;
    case dialog_kind::save:
      return CLSID_FileSaveDialog;
  }
  // Reached only for a value outside the two kinds.
  return GUID_NULL;
}

// com_ is declared before dialog_, so the apartment is entered before create runs and is left only
// after dialog_ has been destroyed.
file_dlg::file_dlg(dialog_kind kind) : com_(COINIT_APARTMENTTHREADED) { create(kind); }

file_dlg::~file_dlg() { dialog_.reset(nullptr); }

void file_dlg::create(dialog_kind kind) {
  check_hresult(com_.create_instance(dialog_, dialog_class_id(kind), nullptr, CLSCTX_INPROC_SERVER));
}

std::uint32_t file_dlg::get_options() const {
  if (!valid()) return 0;
  FILEOPENDIALOGOPTIONS flags = 0;
  check_hresult(dialog_.get()->GetOptions(&flags));
  return from_fos_options(flags);
}

std::uint32_t file_dlg::set_options(std::uint32_t flags, bool clear) {
  if (!valid()) return 0;
  const std::uint32_t old = get_options();
  // Example: with old 0b0101 and flags 0b0100, clearing gives 0b0001 and setting leaves 0b0101.
  const std::uint32_t wanted = clear ? (old & ~flags) : (old | flags);
  check_hresult(dialog_.get()->SetOptions(to_fos_options(wanted)));
  return old;
}

bool file_dlg::option(std::uint32_t flags, int mode) {
  if (!valid()) return false;
  // The options are read back afterwards, so any other mode only queries; with several flags, true
  // means at least one of them is set.
  if (mode == 0 || mode == 1) set_options(flags, mode == 1);
  return (get_options() & flags) != 0;
}

int file_dlg::show(HWND owner) {
  if (!valid()) return show_no_dialog;
  const HRESULT hr = dialog_.get()->Show(owner);
  // Only S_OK counts as confirmed; a cancel is told apart from other failures, which are answered
  // as show_failed rather than thrown.
  if (hr == S_OK) return show_confirmed;
  if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return show_cancelled;
  return show_failed;
}

std::wstring file_dlg::get_result(unsigned form) {
  std::wstring text;
  if (!valid()) return text;
  wchar_t* name = nullptr;
  // The guard holds name by reference, so it sees the pointer GetDisplayName writes and hands that
  // pointer to CoTaskMemFree on leaving, even when a check throws.
  grenwick::_grenwick_intern::finally free_name(CoTaskMemFree, grenwick::_grenwick_intern::finally::ref(name));
  com_ptr<IShellItem> item;
  check_hresult(dialog_.get()->GetResult(item.put()));
  // An item without a name of the asked form is no result either: the
  // caller must not report success with an empty path.
  check_hresult(item.get()->GetDisplayName(to_sigdn(form), &name));
  text = name;
  return text;
}

void file_dlg::set_file_types(const filters_t& types, unsigned index) {
  if (!valid()) return;
  // An empty list still gets a single all-files entry, and no index is set.
  if (types.empty()) {
    const COMDLG_FILTERSPEC all{L"All Files", L"*.*"};
    check_hresult(dialog_.get()->SetFileTypes(1, &all));
    return;
  }
  std::vector<COMDLG_FILTERSPEC> specs;
  specs.reserve(types.size());
  for (const file_type& type : types) specs.push_back({type.name.c_str(), type.spec.c_str()});
  check_hresult(dialog_.get()->SetFileTypes(static_cast<UINT>(specs.size()), specs.data()));
  // The index is 1-based; 0 leaves the dialog's own choice in place.
  if (index != 0) check_hresult(dialog_.get()->SetFileTypeIndex(index));
}

void file_dlg::set_default_extension(const std::wstring& extension) {
  if (!valid()) return;
  check_hresult(dialog_.get()->SetDefaultExtension(extension.c_str()));
}

void file_dlg::set_folder(const std::wstring& path) {
  if (!valid() || path.empty()) return;
  com_ptr<IShellItem> folder;
  // A folder the shell cannot parse leaves the start folder as it is.
  if (FAILED(SHCreateItemFromParsingName(path.c_str(), nullptr, uuid_of<IShellItem>(),
                                         reinterpret_cast<void**>(folder.put()))))
    return;
  check_hresult(dialog_.get()->SetFolder(folder.get()));
}

// The base constructor has already created the dialog; when the open interface is missing this
// throws, so construction does not finish without it.
file_open_dlg::file_open_dlg() : file_dlg(dialog_kind::open) { check_hresult(dialog().query_interface(open_)); }

file_save_dlg::file_save_dlg() : file_dlg(dialog_kind::save) { check_hresult(dialog().query_interface(save_)); }

}  // namespace windows::dialogs
