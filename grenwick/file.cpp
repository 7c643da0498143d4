#include "grenwick/file.h"

#include "platform/crt.h"
#include "platform/kernel.h"

namespace grenwick {
namespace {

// The mode values that mean something; any other selects the empty text,
// which the runtime refuses.
struct mode_row {
  open_mode_t value;
  const char* text;
};
constexpr mode_row mode_table[] = {
    {open_read, "r"},
    {open_write, "w"},
    {open_append, "a"},
    {open_read | open_binary, "rb"},
    {open_write | open_binary, "wb"},
    {open_append | open_binary, "ab"},
    {open_update, "r+"},
    {open_update | open_read, "r+"},
    {open_read | open_write, "w+"},
    {open_read | open_append, "a+"},
    {open_update | open_binary, "r+b"},
    {open_update | open_read | open_binary, "r+b"},
    {open_read | open_write | open_binary, "w+b"},
    {open_read | open_append | open_binary, "a+b"},
};

const char* mode_text(open_mode_t mode) {
  for (const mode_row& row : mode_table)
    if (row.value == mode) return row.text;
  return "";
}

}  // namespace

file_t open_file(const char* path, open_mode_t mode) {
  if (path == nullptr) return file_t();
  return file_t(crt::fopen(path, mode_text(mode)));
}

file_t open_file(const char16_t* path, open_mode_t mode) {
  if (path == nullptr) return file_t();
  const char* narrow = mode_text(mode);
  char16_t wide[4] = {};
  for (int i = 0; narrow[i] != '\0'; ++i) wide[i] = static_cast<char16_t>(narrow[i]);
  return file_t(_wfopen(path, wide));
}

}  // namespace grenwick
