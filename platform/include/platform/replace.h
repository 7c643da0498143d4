// Replacing a file by a finished temporary one: what to check and carry over
// before the rename, and the removal of temporary files when a signal ends
// the process. Extensions of our own; names are Windows forms as elsewhere,
// and each call has a twin for a POSIX path (const char*), which the
// Windows form maps to.
#pragma once

#include <signal.h>

#include <cstdio>

namespace platform {

// True when `name`, not followed if it is a link, is the very regular file
// open as `stream`: nobody swapped the entry since it was created.
bool is_open_file(std::FILE* stream, const wchar_t* name);
bool is_open_file(std::FILE* stream, const char* posix_name);

// Gives the file open as `stream` the permission bits of the regular file
// `name` (set-id and sticky bits are left out) and, as far as the process
// may set them, its owner and group. False, with nothing changed, when `name`
// is not a regular file (or missing) or `stream` cannot take them.
bool take_access_of(const wchar_t* name, std::FILE* stream);
bool take_access_of(const char* posix_name, std::FILE* stream);

// Until cancelled, `name` is removed when SIGINT, SIGTERM or SIGHUP ends the
// process, which then ends by that signal as it would have otherwise. A
// signal the process ignores stays ignored. Returns a ticket for
// cancel_removal_on_signal, or -1 when the name cannot be registered.
int remove_on_signal(const wchar_t* name);
int remove_on_signal(const char* posix_name);
void cancel_removal_on_signal(int ticket);

// Holds those signals back while it lives: a file created and registered in
// its scope is never caught between the two.
class signals_held {
 public:
  signals_held() noexcept;
  ~signals_held();
  signals_held(const signals_held&) = delete;
  signals_held& operator=(const signals_held&) = delete;

 private:
  sigset_t before_;
};

}  // namespace platform
