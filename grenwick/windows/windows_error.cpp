/*
 * Builds the text of the Windows error types: an HRESULT becomes a message with its value in
 * hexadecimal, and an empty message reads as a fixed default.
 */
#include "grenwick/windows/windows_error.h"

#include <cstdio>

namespace grenwick::windows {

const char* windows_error::what() const noexcept {
  return message_.empty() ? "an unknown error has occurred" : message_.c_str();
}

hresult_error::hresult_error(HRESULT hr) noexcept { format_error(hr); }

void hresult_error::format_error(HRESULT hr) noexcept {
  static const char format[] = "an com-error has occurred: HRESULT = 0x%08X";
  const unsigned value = static_cast<unsigned>(hr);
  try {
    // Measures with a null buffer first, then formats into a string one byte longer for the
    // terminating zero, which the resize drops.
    const int measured = std::snprintf(nullptr, 0, format, value);
    if (measured <= 0) return;
    std::string text(static_cast<std::size_t>(measured) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    text.resize(static_cast<std::size_t>(measured));
    message_ = std::move(text);
  } catch (...) {
    // Nothing may escape this noexcept function: a fixed text is tried, else the message stays
    // empty so what() gives its default.
    try {
      message_ = "hresult_error::format_error failed";
    } catch (...) {
      message_.clear();
    }
  }
}

void check_hresult(HRESULT hr) {
  // Negative HRESULTs have the failure bit set.
  if (hr < 0) throw hresult_error(hr);
}

}  // namespace grenwick::windows
