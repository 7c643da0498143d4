// The library's one module state and the helpers that write it.
#pragma once

#include <memory>

#include "dialogs.h"
#include "grenwick/windows/com_class.h"
#include "grenwick/windows/windows_error.h"

namespace dialogs_api {

// The header's codes kept in globals::last_error, under the library's names.
enum error_code : int {
  error_none = DLG_ERROR_NONE,
  error_no_memory = DLG_ERROR_NO_MEMORY,
  error_no_block = DLG_ERROR_NO_BLOCK,
  error_block_size = DLG_ERROR_BLOCK_SIZE,
  error_unexpected = DLG_ERROR_UNEXPECTED,
};

constexpr unsigned message_capacity = 249;  // characters, without the NUL

struct globals_t {
  int last_error = error_none;
  char message[message_capacity + 1] = {};
  std::unique_ptr<grenwick::windows::com::com_class> com;
};

globals_t& globals();

// Keeps the first 249 characters of the failure's text; the code stays.
void store_error_message(const grenwick::windows::windows_error& error) noexcept;

}  // namespace dialogs_api
