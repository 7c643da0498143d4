#include "dialogs/api/globals.h"

#include "dialogs/api/block_text.h"

namespace dialogs_api {

globals_t& globals() {
  // Destroyed at unload, which leaves COM when this was the last holder.
  static globals_t state;
  return state;
}

void store_error_message(const grenwick::windows::windows_error& error) noexcept {
  copy_bounded(error.what(), message_capacity, globals().message);
}

}  // namespace dialogs_api
