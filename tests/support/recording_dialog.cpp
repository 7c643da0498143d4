/*
 * Fakes the shell's file open and save dialogs for tests. `make` is registered as the factory for
 * both class ids, and each object it builds answers every call by adding one line of text to the
 * shared `calls()` log and returning what the shared `script()` prescribes. `log` is the single
 * gate for this: it records the line, then answers E_FAIL when the line's first word equals
 * `script().failing_call`, otherwise the scripted or default result. The dialog remembers only the
 * options it was given and the last selected combo item, and GetResult hands out a
 * `recording_item` whose display name comes from the script. `recorder_installed` resets script
 * and log before registering, so a test constructs it before creating any dialog.
 */
#include "support/recording_dialog.h"

#include <cstdio>
#include <cstdint>
#include <cwchar>
#include <type_traits>

#include "com/unknown_impl.h"
#include "platform/text.h"

namespace dialog_test {
namespace {

// Upper-case hex with a 0x prefix, e.g. 255 gives "0xFF"; 16 chars hold the longest "0xFFFFFFFF"
// plus its terminator.
std::string hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

// A null string logs as "(null)", so a missing label stays distinct from an empty one.
std::string text(LPCWSTR s) { return s == nullptr ? "(null)" : platform::to_utf8(s); }

HRESULT log(const std::string& call, HRESULT answer = S_OK) {
  calls().push_back(call);
  // The method name is the text before the first space; for a line with no space, find gives npos
  // and substr keeps the whole line, e.g. "EndVisualGroup".
  const std::string name = call.substr(0, call.find(' '));
  // The line is logged even when the call is made to fail, so tests still see the attempt.
  return name == script().failing_call ? E_FAIL : answer;
}

class recording_item final : public platform::com::unknown_impl<IShellItem> {
 public:
  // The out pointer is cleared first so a failing call leaves null; on success the buffer comes
  // from CoTaskMemAlloc and is freed by the caller with CoTaskMemFree, as SetFolder does.
  HRESULT GetDisplayName(SIGDN kind, LPWSTR* name) override {
    *name = nullptr;
    const HRESULT hr = log("GetDisplayName " + hex(kind), script().display_name);
    if (FAILED(hr)) return hr;
    *name = static_cast<LPWSTR>(CoTaskMemAlloc((script().name.size() + 1) * sizeof(wchar_t)));
    // Copies size()+1 units so the terminating null comes along.
    std::wmemcpy(*name, script().name.c_str(), script().name.size() + 1);
    return S_OK;
  }
};

template <class I>
class recording_dialog final : public platform::com::unknown_impl<I, IFileDialogCustomize> {
 public:
  // The owner handle is logged as its low 32 bits in hex, so a null owner reads "Show 0x0".
  HRESULT Show(HWND owner) override { return log("Show " + hex(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(owner))), script().show); }
  HRESULT SetFileTypes(UINT count, const COMDLG_FILTERSPEC* types) override {
    std::string line = "SetFileTypes " + std::to_string(count);
    // Each filter follows the count as name=spec, e.g. "SetFileTypes 1 Images=*.png".
    for (UINT i = 0; i < count; ++i) line += " " + text(types[i].pszName) + "=" + text(types[i].pszSpec);
    return log(line);
  }
  HRESULT SetFileTypeIndex(UINT index) override { return log("SetFileTypeIndex " + std::to_string(index)); }
  // Reports 1 whatever SetFileTypeIndex was given.
  HRESULT GetFileTypeIndex(UINT* index) override {
    *index = 1;
    return log("GetFileTypeIndex");
  }
  // Kept so GetOptions returns exactly the last value set, or 0 before any.
  HRESULT SetOptions(FILEOPENDIALOGOPTIONS options) override {
    options_ = options;
    return log("SetOptions " + hex(options));
  }
  HRESULT GetOptions(FILEOPENDIALOGOPTIONS* options) override {
    *options = options_;
    return log("GetOptions");
  }
  // Asks the given item for its file-system path and logs it; the result of GetDisplayName is not
  // checked, and a null name shows as "(null)".
  HRESULT SetFolder(IShellItem* folder) override {
    LPWSTR name = nullptr;
    folder->GetDisplayName(SIGDN_FILESYSPATH, &name);
    const std::string line = "SetFolder " + text(name);
    CoTaskMemFree(name);
    return log(line);
  }
  HRESULT SetDefaultExtension(LPCWSTR extension) override { return log("SetDefaultExtension " + text(extension)); }
  // A new item is handed out only on success; on failure *item stays null.
  HRESULT GetResult(IShellItem** item) override {
    *item = nullptr;
    const HRESULT hr = log("GetResult", script().get_result);
    if (SUCCEEDED(hr)) *item = new recording_item;
    return hr;
  }
  HRESULT StartVisualGroup(DWORD id, LPCWSTR label) override {
    return log("StartVisualGroup " + std::to_string(id) + " " + text(label));
  }
  HRESULT EndVisualGroup() override { return log("EndVisualGroup"); }
  HRESULT AddComboBox(DWORD id) override { return log("AddComboBox " + std::to_string(id)); }
  HRESULT AddControlItem(DWORD control, DWORD item, LPCWSTR label) override {
    return log("AddControlItem " + std::to_string(control) + " " + std::to_string(item) + " " + text(label));
  }
  HRESULT SetSelectedControlItem(DWORD control, DWORD item) override {
    selected_ = item;
    has_selected_ = true;
    return log("SetSelectedControlItem " + std::to_string(control) + " " + std::to_string(item));
  }
  // The call is logged first; with user_picks set the scripted pick wins over any earlier
  // SetSelectedControlItem, otherwise the last selected item comes back, or E_FAIL if none was
  // ever set.
  HRESULT GetSelectedControlItem(DWORD control, DWORD* item) override {
    const HRESULT hr = log("GetSelectedControlItem " + std::to_string(control));
    if (script().user_picks) {
      *item = script().pick;
      return hr;
    }
    if (!has_selected_) return E_FAIL;
    *item = selected_;
    return hr;
  }

 protected:
  bool query_self(REFIID riid, void*& found) override {
    return this->template answer<I>(riid, found) || this->template answer<IFileDialog>(riid, found) ||
           this->template answer<IModalWindow>(riid, found);
  }

 private:
  FILEOPENDIALOGOPTIONS options_ = 0;
  DWORD selected_ = 0;
  bool has_selected_ = false;
};

template <class I>
HRESULT make(REFIID riid, void** object) {
  // Logged before any call on the object, so the log shows which dialog class was created.
  calls().push_back(std::string("create ") + (std::is_same_v<I, IFileOpenDialog> ? "open" : "save"));
  auto* made = new recording_dialog<I>;
  const HRESULT hr = made->QueryInterface(riid, object);
  // QueryInterface took the caller's reference; releasing the factory's own leaves the caller
  // holding the object.
  made->Release();
  return hr;
}

}  // namespace

// Function-local statics give one script and one log, shared by every dialog and item and created
// on first use.
script_t& script() {
  static script_t s;
  return s;
}

std::vector<std::string>& calls() {
  static std::vector<std::string> log;
  return log;
}

recorder_installed::recorder_installed() {
  // Reset comes before registering so nothing from an earlier test carries over.
  script() = script_t{};
  calls().clear();
  platform::com::register_class(CLSID_FileOpenDialog, make<IFileOpenDialog>);
  platform::com::register_class(CLSID_FileSaveDialog, make<IFileSaveDialog>);
}

recorder_installed::~recorder_installed() {
  // A null factory takes each registration away again.
  platform::com::register_class(CLSID_FileOpenDialog, nullptr);
  platform::com::register_class(CLSID_FileSaveDialog, nullptr);
}

}  // namespace dialog_test
