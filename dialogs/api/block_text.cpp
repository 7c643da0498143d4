#include "dialogs/api/block_text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "grenwick/bounded_strlen.h"
#include "platform/surrogates.h"
#include "platform/text.h"

namespace dialogs_api {

unsigned bounded_u16len(const char16_t* text, unsigned max) noexcept {
  unsigned n = 0;
  while (n < max && text[n] != u'\0') ++n;
  return n;
}

void copy_bounded_wide(const char16_t* source, unsigned limit, char16_t* destination) noexcept {
  if (source == nullptr || destination == nullptr) return;
  unsigned n = std::min(limit, bounded_u16len(source, max_c_text));
  // A cut must not leave half of a surrogate pair behind.
  if (n > 0 && n < bounded_u16len(source, n + 1) && platform::is_high_surrogate(source[n - 1])) --n;
  std::memcpy(destination, source, n * sizeof(char16_t));
  destination[n] = u'\0';
}

void copy_bounded(const char* source, unsigned limit, char* destination) noexcept {
  if (source == nullptr || destination == nullptr) return;
  const unsigned n = std::min(limit, bounded_strlen(source, max_c_text));
  std::memcpy(destination, source, n);
  destination[n] = '\0';
}

std::wstring wide_from(const char16_t* text) { return platform::from_utf16(std::u16string_view(text)); }

std::u16string utf16_from(const std::wstring& text) { return platform::to_utf16(text); }

unsigned map_name_form(int name_form) {
  constexpr unsigned desktop_absolute_parsing = 2, url = 6, file_system_path = 5;
  switch (name_form) {
    case 1:
      return desktop_absolute_parsing;
    case 3:
      return url;
    default:
      return file_system_path;
  }
}

}  // namespace dialogs_api
