// The common file dialogs: open (also the folder picker) and save, with the
// customisation interface for extra controls. The classes are provided by a
// separate layer (platform/dialogs/, over GTK) that registers them with
// CoCreateInstance; this header needs no toolkit.
#pragma once

#include "platform/com.h"
#include "platform/shell_item.h"

// An owner window: an X11 window id carried in a pointer (null: none).
using HWND = void*;

using FILEOPENDIALOGOPTIONS = DWORD;
constexpr DWORD FOS_OVERWRITEPROMPT = 0x2;
constexpr DWORD FOS_STRICTFILETYPES = 0x4;
constexpr DWORD FOS_NOCHANGEDIR = 0x8;
constexpr DWORD FOS_PICKFOLDERS = 0x20;
constexpr DWORD FOS_FORCEFILESYSTEM = 0x40;
constexpr DWORD FOS_ALLNONSTORAGEITEMS = 0x80;
constexpr DWORD FOS_NOVALIDATE = 0x100;
constexpr DWORD FOS_ALLOWMULTISELECT = 0x200;
constexpr DWORD FOS_PATHMUSTEXIST = 0x800;
constexpr DWORD FOS_FILEMUSTEXIST = 0x1000;
constexpr DWORD FOS_CREATEPROMPT = 0x2000;
constexpr DWORD FOS_SHAREAWARE = 0x4000;
constexpr DWORD FOS_NOREADONLYRETURN = 0x8000;
constexpr DWORD FOS_NOTESTFILECREATE = 0x10000;
constexpr DWORD FOS_HIDEMRUPLACES = 0x20000;
constexpr DWORD FOS_HIDEPINNEDPLACES = 0x40000;
constexpr DWORD FOS_NODEREFERENCELINKS = 0x100000;
constexpr DWORD FOS_OKBUTTONNEEDSINTERACTION = 0x200000;
constexpr DWORD FOS_DONTADDTORECENT = 0x2000000;
constexpr DWORD FOS_FORCESHOWHIDDEN = 0x10000000;
constexpr DWORD FOS_DEFAULTNOMINIMODE = 0x20000000;
constexpr DWORD FOS_FORCEPREVIEWPANEON = 0x40000000;
constexpr DWORD FOS_SUPPORTSTREAMABLEITEMS = 0x80000000;

// What Show answers when the user cancels or closes the dialog.
constexpr DWORD ERROR_CANCELLED = 1223;

struct COMDLG_FILTERSPEC {
  LPCWSTR pszName;
  LPCWSTR pszSpec;
};

extern const CLSID CLSID_FileOpenDialog;
extern const CLSID CLSID_FileSaveDialog;

PLATFORM_DECLARE_IID(IModalWindow)
PLATFORM_DECLARE_IID(IFileDialog)
PLATFORM_DECLARE_IID(IFileOpenDialog)
PLATFORM_DECLARE_IID(IFileSaveDialog)
PLATFORM_DECLARE_IID(IFileDialogCustomize)

struct IModalWindow : IUnknown {
  virtual HRESULT Show(HWND owner) = 0;
};

struct IFileDialog : IModalWindow {
  virtual HRESULT SetFileTypes(UINT count, const COMDLG_FILTERSPEC* types) = 0;
  virtual HRESULT SetFileTypeIndex(UINT index) = 0;
  virtual HRESULT GetFileTypeIndex(UINT* index) = 0;
  virtual HRESULT SetOptions(FILEOPENDIALOGOPTIONS options) = 0;
  virtual HRESULT GetOptions(FILEOPENDIALOGOPTIONS* options) = 0;
  virtual HRESULT SetFolder(IShellItem* folder) = 0;
  virtual HRESULT SetDefaultExtension(LPCWSTR extension) = 0;
  virtual HRESULT GetResult(IShellItem** item) = 0;
};

struct IFileOpenDialog : IFileDialog {};
struct IFileSaveDialog : IFileDialog {};

struct IFileDialogCustomize : IUnknown {
  virtual HRESULT StartVisualGroup(DWORD id, LPCWSTR label) = 0;
  virtual HRESULT EndVisualGroup() = 0;
  virtual HRESULT AddComboBox(DWORD id) = 0;
  virtual HRESULT AddControlItem(DWORD control, DWORD item, LPCWSTR label) = 0;
  virtual HRESULT SetSelectedControlItem(DWORD control, DWORD item) = 0;
  virtual HRESULT GetSelectedControlItem(DWORD control, DWORD* item) = 0;
};
