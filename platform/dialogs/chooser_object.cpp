// The file dialog classes: COM objects that collect what they are told and
// hand it to the toolkit when shown. Registered with CoCreateInstance when
// this layer is linked in.
#include <sys/stat.h>

#include "com/unknown_impl.h"
#include "dialogs/chooser_state.h"
#include "dialogs/show_chooser.h"
#include "dialogs/toolkit.h"
#include "platform/file_dialog.h"
#include "platform/kernel.h"
#include "platform/text.h"

namespace platform::dialogs {
namespace {

// Wrapped by HRESULT_FROM_WIN32 when SetFolder is given something that is not an existing
// directory.
constexpr DWORD ERROR_DIRECTORY = 267;  // "The directory name is invalid."

// One template serves both dialog classes, and IFileDialogCustomize is answered through the Extra
// list of unknown_impl.
template <class I>
class chooser_dialog final : public com::unknown_impl<I, IFileDialogCustomize> {
 public:
  explicit chooser_dialog(chooser_kind kind) : state_(kind) {}

  // IModalWindow
  HRESULT Show(HWND owner) override {
    return com::guarded([&]() -> HRESULT {
      const HRESULT hr = enter_toolkit();
      if (FAILED(hr)) return hr;
      // A second Show on this object, entered from inside the running modal loop, is refused.
      if (showing_) return E_UNEXPECTED;
      // Cleared on every way out: a failure inside (lack of memory) must
      // not leave the object refusing every later Show.
      struct showing_guard {
        bool& flag;
        ~showing_guard() { flag = false; }
      };
      showing_ = true;
      showing_guard guard{showing_};
      return show_chooser(state_, owner);
    });
  }

  // IFileDialog
  HRESULT SetFileTypes(UINT count, const COMDLG_FILTERSPEC* types) override {
    if (count == 0 || types == nullptr) return E_INVALIDARG;
    return com::guarded([&]() -> HRESULT {
      // The whole new list is built before it replaces the old one, so a null name or spec at any
      // position leaves the earlier types and index unchanged.
      std::vector<file_type> list;
      for (UINT i = 0; i < count; ++i) {
        if (types[i].pszName == nullptr || types[i].pszSpec == nullptr) return E_INVALIDARG;
        list.push_back({to_utf8(types[i].pszName), split_patterns(to_utf8(types[i].pszSpec))});
      }
      state_.types = std::move(list);
      // New types always start with the first one selected.
      state_.type_index = 1;
      return S_OK;
    });
  }
  HRESULT SetFileTypeIndex(UINT index) override {
    state_.type_index = index;  // out of range shows the first type
    return S_OK;
  }
  HRESULT GetFileTypeIndex(UINT* index) override {
    if (index == nullptr) return E_POINTER;
    *index = state_.type_index;
    return S_OK;
  }
  HRESULT SetOptions(FILEOPENDIALOGOPTIONS options) override {
    state_.options = options;
    return S_OK;
  }
  HRESULT GetOptions(FILEOPENDIALOGOPTIONS* options) override {
    if (options == nullptr) return E_POINTER;
    *options = state_.options;
    return S_OK;
  }
  HRESULT SetFolder(IShellItem* folder) override {
    if (folder == nullptr) return E_INVALIDARG;
    return com::guarded([&]() -> HRESULT {
      std::string path;
      // The item's native path is used when it has one; otherwise its file-system display name is
      // converted, and that task-memory string is freed.
      if (!shell::native_path_of(folder, path)) {
        LPWSTR name = nullptr;
        const HRESULT hr = folder->GetDisplayName(SIGDN_FILESYSPATH, &name);
        if (FAILED(hr)) return hr;
        path = native_path(name);
        CoTaskMemFree(name);
      }
      struct stat st;
      // stat follows links, so a link to a directory is accepted; when the folder is refused, the
      // one set before stays.
      if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return HRESULT_FROM_WIN32(ERROR_DIRECTORY);
      state_.folder = path;
      return S_OK;
    });
  }
  HRESULT SetDefaultExtension(LPCWSTR extension) override {
    return com::guarded([&]() -> HRESULT {
      // A null extension clears it, and show_chooser appends it only to a save dialog's chosen
      // name.
      state_.default_extension = extension == nullptr ? std::string() : to_utf8(extension);
      return S_OK;
    });
  }
  HRESULT GetResult(IShellItem** item) override {
    if (item == nullptr) return E_POINTER;
    *item = nullptr;
    // show_chooser clears has_result at the start of every run, so after a cancelled or failed
    // Show this fails even when an earlier Show succeeded.
    if (!state_.has_result) return E_UNEXPECTED;
    return shell::create_item_from_native(state_.result, item);
  }

  // IFileDialogCustomize
  HRESULT StartVisualGroup(DWORD id, LPCWSTR label) override {
    // A null label becomes an empty one; guarded turns a failed copy into an HRESULT.
    return com::guarded([&] { return state_.controls.start_group(id, label ? to_utf8(label) : std::string()); });
  }
  HRESULT EndVisualGroup() override { return state_.controls.end_group(); }
  HRESULT AddComboBox(DWORD id) override {
    return com::guarded([&] { return state_.controls.add_combo_box(id); });
  }
  HRESULT AddControlItem(DWORD control, DWORD item, LPCWSTR label) override {
    return com::guarded(
        [&] { return state_.controls.add_item(control, item, label ? to_utf8(label) : std::string()); });
  }
  HRESULT SetSelectedControlItem(DWORD control, DWORD item) override {
    return state_.controls.select(control, item);
  }
  HRESULT GetSelectedControlItem(DWORD control, DWORD* item) override {
    if (item == nullptr) return E_POINTER;
    // *item is written only when the combo box exists and has a selection.
    return state_.controls.selected(control, *item);
  }

 protected:
  bool query_self(REFIID riid, void*& found) override {
    return this->template answer<I>(riid, found) || this->template answer<IFileDialog>(riid, found) ||
           this->template answer<IModalWindow>(riid, found);
  }

 private:
  chooser_state state_;
  bool showing_ = false;
};

template <class I, chooser_kind Kind>
HRESULT make_chooser(REFIID riid, void** object) {
  // Without a display (or on a foreign thread) no dialog object exists.
  const HRESULT hr = enter_toolkit();
  if (FAILED(hr)) return hr;
  return com::guarded([&]() -> HRESULT {
    // The object starts with one reference, and QueryInterface adds a second on success. Release
    // then drops the creation one, so the caller holds the only reference, while an unsupported
    // riid deletes the object and leaves *object null.
    auto* made = new chooser_dialog<I>(Kind);
    const HRESULT queried = made->QueryInterface(riid, object);
    made->Release();
    return queried;
  });
}

// Constructed at static initialization of this file, so both classes are registered whenever the
// layer is linked in; the earlier makers that register_class returns are dropped.
const struct registrar {
  registrar() {
    com::register_class(CLSID_FileOpenDialog, make_chooser<IFileOpenDialog, chooser_kind::open>);
    com::register_class(CLSID_FileSaveDialog, make_chooser<IFileSaveDialog, chooser_kind::save>);
  }
} registered;

}  // namespace
}  // namespace platform::dialogs
