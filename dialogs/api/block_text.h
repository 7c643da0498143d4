// Texts between the caller's blocks (UTF-16) and the dialog classes (wide),
// with the bounded copies the library hands out.
#pragma once

#include <string>

namespace dialogs_api {

unsigned bounded_u16len(const char16_t* text, unsigned max) noexcept;
// Copies min(limit, length of source up to max_c_text) units and a NUL;
// nothing when either pointer is null.
void copy_bounded_wide(const char16_t* source, unsigned limit, char16_t* destination) noexcept;
void copy_bounded(const char* source, unsigned limit, char* destination) noexcept;

std::wstring wide_from(const char16_t* text);
std::u16string utf16_from(const std::wstring& text);

// The dialog name form for a block's name_form.
unsigned map_name_form(int name_form);

}  // namespace dialogs_api
