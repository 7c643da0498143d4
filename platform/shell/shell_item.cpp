// Shell items over local paths: SHCreateItemFromParsingName and the names an
// item answers to.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "com/unknown_impl.h"
#include "platform/detail/win32.h"
#include "platform/kernel.h"
#include "platform/shell_item.h"
#include "platform/surrogates.h"
#include "platform/text.h"

namespace platform::shell {
namespace {

// Bytes a file URI keeps as they are: unreserved characters, the path
// separator and the sub-delimiters a path segment may hold.
bool uri_keeps(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // strchr also matches the string's terminating NUL, so c != 0 keeps byte 0 from counting as a
  // kept character.
  return std::strchr("-._~/!$&'()*+,;=:@", c) != nullptr && c != 0;
}

std::string file_uri(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (uri_keeps(c)) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 0xF];
    }
  }
  return uri;
}

// Trailing slashes are dropped first. For example, "/a/b//" gives "b", "/" stays "/", and a name
// without a slash is returned whole.
std::string last_segment(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path == "/") return path;
  return path.substr(path.rfind('/') + 1);  // npos + 1 is 0
}

// Strict UTF-8: the layer's decoder keeps stray bytes as U+DC80..U+DCFF,
// which valid UTF-8 never yields.
bool decode_strict(const std::string& bytes, std::wstring& text) {
  text = from_utf8(bytes);
  for (wchar_t c : text)
    if (is_escaped_byte(static_cast<char32_t>(c))) return false;
  return true;
}

class shell_item final : public com::unknown_impl<IShellItem> {
 public:
  explicit shell_item(std::string path) : path_(std::move(path)) {}

  // The returned text is allocated with CoTaskMemAlloc, so the caller frees it with CoTaskMemFree.
  // Kinds not listed in the switch give E_INVALIDARG, and *name stays null.
  HRESULT GetDisplayName(SIGDN kind, LPWSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = nullptr;
    return com::guarded([&]() -> HRESULT {
      std::string bytes;
      switch (kind) {
        case SIGDN_FILESYSPATH:
        case SIGDN_DESKTOPABSOLUTEPARSING:
          bytes = path_;
          break;
        case SIGDN_URL:
          bytes = file_uri(path_);
          break;
        case SIGDN_NORMALDISPLAY:
        case SIGDN_PARENTRELATIVEPARSING:
        case SIGDN_PARENTRELATIVEEDITING:
        case SIGDN_DESKTOPABSOLUTEEDITING:
        case SIGDN_PARENTRELATIVEFORADDRESSBAR:
        case SIGDN_PARENTRELATIVE:
        case SIGDN_PARENTRELATIVEFORUI:
          bytes = last_segment(path_);
          break;
        default:
          return E_INVALIDARG;
      }
      // A URI escapes every byte, so only names on disk can fail here.
      std::wstring text;
      if (!decode_strict(bytes, text)) return HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION);
      // text.size() + 1 leaves room for the terminating NUL, which wmemcpy copies along with the
      // text.
      auto* out = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
      if (out == nullptr) return E_OUTOFMEMORY;
      std::wmemcpy(out, text.c_str(), text.size() + 1);
      *name = out;
      return S_OK;
    });
  }

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

HRESULT create_item_from_native(const std::string& path, IShellItem** item) {
  if (item == nullptr) return E_POINTER;
  *item = nullptr;
  // An embedded NUL would cut the path short wherever it is later passed as a C string, so such
  // paths are refused here.
  if (path.empty() || path.find('\0') != std::string::npos) return E_INVALIDARG;
  return com::guarded([&]() -> HRESULT {
    *item = new shell_item(path);
    return S_OK;
  });
}

bool native_path_of(IShellItem* item, std::string& path) {
  // Items made by other implementations carry no native path, so for them this returns false.
  auto* own = dynamic_cast<shell_item*>(item);
  if (own == nullptr) return false;
  path = own->path();
  return true;
}

}  // namespace platform::shell

HRESULT SHCreateItemFromParsingName(LPCWSTR path, void* bind_context, REFIID riid, void** item) {
  if (item == nullptr) return E_POINTER;
  *item = nullptr;
  if (path == nullptr || bind_context != nullptr) return E_INVALIDARG;
  return platform::com::guarded([&]() -> HRESULT {
    std::string native;
    const DWORD mapped = platform::map_windows_path(path, native);
    if (mapped != ERROR_SUCCESS) return HRESULT_FROM_WIN32(mapped);
    // A relative result is joined to the working directory. For example, "/home/u" and "a.txt"
    // give "/home/u/a.txt", while "/" and "a.txt" give "/a.txt" without doubling the slash.
    if (native.front() != '/') {
      char* cwd = ::getcwd(nullptr, 0);
      if (cwd == nullptr) return HRESULT_FROM_WIN32(platform::win32_error_from_errno(errno));
      const std::string base = cwd;
      std::free(cwd);
      native = base + (base.back() == '/' ? "" : "/") + native;
    }
    struct stat st;
    // An item is made only for a path that exists. The stat failure is mapped to a Win32 code
    // together with the path.
    if (::stat(native.c_str(), &st) != 0)
      return HRESULT_FROM_WIN32(platform::set_last_error_from_errno(errno, native));
    IShellItem* made = nullptr;
    HRESULT hr = platform::shell::create_item_from_native(native, &made);
    if (FAILED(hr)) return hr;
    hr = made->QueryInterface(riid, item);
    // The local reference is dropped, so the caller holds only what QueryInterface handed out. If
    // QueryInterface fails, *item stays null.
    made->Release();
    return hr;
  });
}
