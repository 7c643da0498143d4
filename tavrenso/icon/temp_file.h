// Temporary files beside an output, and the one text of a failed write.
#pragma once

#include <cstdio>
#include <exception>
#include <functional>
#include <string>

#include "tavrenso/system/com.h"
#include "tavrenso/system/file.h"
#include "tavrenso/system/path.h"

namespace tavrenso {

// The directory part of an output, where its temporary files go: the output
// itself when it has no relative part, else everything before its last
// backslash (empty for a bare file name, the current directory).
wpath_t output_directory(const wpath_t& output);

// Throw win_os_error "could not write <subject>: <reason>", the reason in
// words: the text of an exception (its closing line break left out), or the
// runtime's text for an errno value.
[[noreturn]] void throw_write_error(const std::string& subject, const std::exception& reason);
[[noreturn]] void throw_write_error(const std::string& subject, int error_number);

// A new file beside an output, written only through the stream its exclusive
// creation opened: its name is never opened again, so a link planted there
// meanwhile is never written through. Removed on every way out, also when
// SIGINT, SIGTERM or SIGHUP ends the process (the handlers main installs,
// system/signal_cleanup.h), unless moved into place.
// Every failure is the write error of `subject` ("the icon file").
class temp_file : public not_copyable {
 public:
  temp_file(const wpath_t& dir, const std::wstring& ext, std::string subject);
  ~temp_file();

  const wpath_t& path() const noexcept { return path_; }
  std::FILE* stream() const noexcept { return file_.get(); }

  // Runs write on the stream, then writes out what the stream buffers. A
  // failure the stream reports (a full disk) becomes the write error; other
  // exceptions pass as they are.
  void write(const std::function<void(std::FILE*)>& write);

  // Gives the file the permission bits, owner and group of an existing
  // target, checks that its name still names it, and renames it over target
  // (never a folder, device, link or read-only file).
  void move_to(const wpath_t& target);

 private:
  [[noreturn]] void fail(int error_number) const;

  wpath_t path_;
  file_t file_;
  std::string subject_;
  int signal_ticket_ = -1;
  bool owned_ = true;
};

}  // namespace tavrenso
