// The library's own option bits: bit i stands for the i-th dialog flag in
// ascending order. One table serves both directions.
#pragma once

#include <cstdint>

#include "platform/file_dialog.h"

namespace windows::dialogs {

std::uint32_t to_fos_options(std::uint32_t library_bits);
std::uint32_t from_fos_options(std::uint32_t dialog_flags);

// The shell's name kind for the library's name form 0..9 (larger: 0), and
// back: a form is a kind's place in the shell's order.
SIGDN to_sigdn(unsigned form);
unsigned to_name_form(SIGDN kind);

}  // namespace windows::dialogs
