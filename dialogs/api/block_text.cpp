/*
 * Measures, copies, converts and maps the texts that pass between the caller's blocks and the
 * dialog classes. Both copies first measure the source with a scan capped at max_c_text, so a
 * source without a NUL is read no further than that, then cut to the caller's limit and always
 * terminate the destination. Wide conversion goes through the platform's UTF-16 helpers.
 */
#include "dialogs/api/block_text.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "dialogs.h"
#include "dialogs/classes/options.h"
#include "grenwick/bounded_strlen.h"
#include "platform/surrogates.h"
#include "platform/text.h"

namespace dialogs_api {

// Stops at the first NUL or after max units, whichever comes first, so text must be readable up to
// one of them.
unsigned bounded_u16len(const char16_t* text, unsigned max) noexcept {
  unsigned n = 0;
  while (n < max && text[n] != u'\0') ++n;
  return n;
}

void copy_bounded_wide(const char16_t* source, unsigned limit, char16_t* destination) noexcept {
  if (source == nullptr || destination == nullptr) return;
  // The destination must have room for n units plus the terminating NUL.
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
  // The shell's name kind each DLG_NAME_* asks for; the first also stands
  // for every value not listed.
  constexpr struct {
    int name_form;
    SIGDN kind;
  } kinds[] = {{DLG_NAME_PATH, SIGDN_FILESYSPATH},
               {DLG_NAME_PARSING, SIGDN_DESKTOPABSOLUTEPARSING},
               {DLG_NAME_URL, SIGDN_URL}};
  for (const auto& k : kinds)
    if (k.name_form == name_form) return windows::dialogs::to_name_form(k.kind);
  return windows::dialogs::to_name_form(kinds[0].kind);
}

}  // namespace dialogs_api
