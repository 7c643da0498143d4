// Temporary files beside an output: removed on every way out unless they
// were moved into place.
#pragma once

#include <exception>
#include <string>

#include "tavrenso/system/com.h"
#include "tavrenso/system/path.h"

namespace tavrenso {

// The directory part of an output, where its temporary files go: the output
// itself when it has no relative part, else everything before its last
// backslash (empty for a bare file name, the current directory).
wpath_t output_directory(const wpath_t& output);

// Throws win_os_error "could not write <subject>: <reason>", the reason's
// closing line break left out.
[[noreturn]] void throw_write_error(const std::string& subject, const std::exception& reason);

class temp_file_guard : public not_copyable {
 public:
  // Creates a new file in dir, exclusively, named by random characters and
  // ext; throws when it cannot be created.
  temp_file_guard(const wpath_t& dir, const std::wstring& ext);
  // Removes the file if it is still ours; failures are ignored here.
  ~temp_file_guard();

  const wpath_t& path() const noexcept { return path_; }

  // Removes the file now; throws win_os_error when that fails.
  void remove();
  // Moves the file over target, replacing an existing regular file; the
  // guard then has nothing left to remove. Throws win_os_error on failure.
  void move_to(const wpath_t& target);

 private:
  wpath_t path_;
  bool owned_ = true;
};

}  // namespace tavrenso
