// Shell items: a named file-system entry and the names it answers to.
#pragma once

#include <string>

#include "platform/com.h"

// Name kinds of IShellItem::GetDisplayName.
enum SIGDN : std::uint32_t {
  SIGDN_NORMALDISPLAY = 0x00000000u,
  SIGDN_PARENTRELATIVEPARSING = 0x80018001u,
  SIGDN_DESKTOPABSOLUTEPARSING = 0x80028000u,
  SIGDN_PARENTRELATIVEEDITING = 0x80031001u,
  SIGDN_DESKTOPABSOLUTEEDITING = 0x8004C000u,
  SIGDN_FILESYSPATH = 0x80058000u,
  SIGDN_URL = 0x80068000u,
  SIGDN_PARENTRELATIVEFORADDRESSBAR = 0x8007C001u,
  SIGDN_PARENTRELATIVE = 0x80080001u,
  SIGDN_PARENTRELATIVEFORUI = 0x80094001u,
};

PLATFORM_DECLARE_IID(IShellItem)

struct IShellItem : IUnknown {
  // The name as task memory (free with CoTaskMemFree). The path kinds give
  // the local path, SIGDN_URL a file:// URI, all others the display name.
  virtual HRESULT GetDisplayName(SIGDN kind, LPWSTR* name) = 0;
};

// An item for an existing entry named by a Windows-form or local path; a
// missing entry gives HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) (or
// ERROR_PATH_NOT_FOUND). The bind context must be null.
HRESULT SHCreateItemFromParsingName(LPCWSTR path, void* bind_context, REFIID riid, void** item);

namespace platform::shell {

// An item for a local path as the system spells it (bytes, not necessarily
// UTF-8); nothing is checked on disk. Used by layers that receive paths.
HRESULT create_item_from_native(const std::string& path, IShellItem** item);

// The local path of an item made by this layer; false for foreign items.
bool native_path_of(IShellItem* item, std::string& path);

}  // namespace platform::shell
