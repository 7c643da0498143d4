// Removing the program's temporary files when SIGINT, SIGTERM or SIGHUP ends
// it. The program's own business: main installs the handlers; the shared
// code never touches signals.
#pragma once

#include <signal.h>

#include <string>

namespace tavrenso {

// Installs the handlers that remove the registered files, after which the
// process ends by the signal as it would have otherwise. A signal the
// process ignores stays ignored. Called once, at the start of main.
void remove_files_on_signals();

// Until cancelled, the file `name` (a Windows-form path) is removed when one
// of those signals ends the process. Returns a ticket for
// cancel_removal_on_signal, or -1 when the name cannot be registered.
int remove_on_signal(const std::wstring& name);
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

}  // namespace tavrenso
