// The library's one module state and the helpers that write it.
#pragma once

#include <memory>

#include "grenwick/windows/com_class.h"
#include "grenwick/windows/windows_error.h"

namespace dialogs_api {

// Error codes kept in globals::last_error.
enum error_code : int {
  error_none = 0,
  error_no_memory = 1,
  error_no_block = 2,
  error_block_size = 3,
  error_unexpected = -1,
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
