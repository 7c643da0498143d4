/*
 * Exception types that carry a text message. win_os_error stores either a given text or the
 * system's description of a Win32 code. hresult_error, derived from it, stores a formatted HRESULT
 * line through the protected _SetMessage. what() hands out the stored string, so the pointer is
 * valid only while the exception object lives.
 */
#include "tavrenso/system/error.h"

#include <cstdio>
#include <memory>

#include "platform/kernel.h"

namespace tavrenso {

namespace {
const char* const unknown_error_text = "an unknown error has occurred";
}

void local_free_t::operator()(char* buffer) const noexcept {
  if (buffer != nullptr) LocalFree(buffer);
}

win_os_error::win_os_error(const char* text) {
  std::string message(text != nullptr ? text : unknown_error_text);
  message_.swap(message);
}

// When FormatMessageA fails, the message stays empty, so what() returns an empty string rather
// than the default text.
win_os_error::win_os_error(std::uint32_t code) { _FormatMessage(code); }

win_os_error::win_os_error(const std::string& text) {
  std::string message(text);
  message_.swap(message);
}

win_os_error::~win_os_error() = default;

const char* win_os_error::what() const noexcept { return message_.c_str(); }

void win_os_error::_FormatMessage(std::uint32_t code) {
  char* raw = nullptr;
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
  // With ALLOCATE_BUFFER the buffer argument receives the address of the text.
  if (FormatMessageA(flags, nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<LPSTR>(&raw), 0,
                     nullptr) == 0)
    return;
  // Owned from here, so LocalFree runs on every way out, including a throwing string construction.
  std::unique_ptr<char, local_free_t> buffer(raw);
  std::string message(buffer.get() != nullptr ? buffer.get() : "");
  message_.swap(message);
}

hresult_error::hresult_error(std::int32_t hr) { _SetMessage(_FormatMessage(hr)); }

hresult_error::hresult_error() { _SetMessage(unknown_error_text); }

hresult_error::~hresult_error() = default;

std::string hresult_error::_FormatMessage(std::int32_t hr) {
  // The fixed text plus eight hex digits needs 47 characters, well inside the buffer. The cast
  // prints a negative code's bits, so -1 gives 0xFFFFFFFF.
  char text[64];
  std::snprintf(text, sizeof text, "an exception has occurred. HRESULT: 0x%08X",
                static_cast<unsigned>(static_cast<std::uint32_t>(hr)));
  return text;
}

void check_or_throw(bool condition, const char* text) {
  if (!condition) throw win_os_error(text);
}

std::uint32_t last_os_error() { return GetLastError(); }

}  // namespace tavrenso
