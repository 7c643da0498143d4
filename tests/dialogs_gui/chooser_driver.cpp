// The toolkit layer's chooser without the C interface, for what the C
// interface never asks for, driven by run.sh like the dialogs client:
//
//   chooser_driver save-folder FOLDER
//     A save dialog told to pick folders (it keeps FOS_OVERWRITEPROMPT).
//   chooser_driver open-throws FOLDER
//     An open dialog; once the person has closed it, the run throws, as
//     anything between building and reading the chooser might. Then the
//     driver stays until it is ended, so that the screen can be looked at.
//
// Prints hresult= (hex) and path= (UTF-8, or "none"), or thrown=.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "dialogs/show_chooser.h"
#include "dialogs/toolkit.h"

namespace {
bool throw_after_run = false;
}

// Stands in for the toolkit's function inside this program: the real one,
// then the failure when asked for.
extern "C" int gtk_dialog_run(void* dialog) {
  using run_t = int (*)(void*);
  static const auto real = reinterpret_cast<run_t>(dlsym(RTLD_NEXT, "gtk_dialog_run"));
  const int response = real(dialog);
  if (throw_after_run) {
    throw_after_run = false;
    throw std::runtime_error("planted failure after the run");
  }
  return response;
}

int main(int argc, char** argv) {
  using namespace platform::dialogs;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s save-folder|open-throws FOLDER\n", argv[0]);
    return 2;
  }
  const bool throws = std::strcmp(argv[1], "open-throws") == 0;
  if (!throws && std::strcmp(argv[1], "save-folder") != 0) return 2;
  if (FAILED(enter_toolkit())) return 3;
  chooser_state state(throws ? chooser_kind::open : chooser_kind::save);
  if (!throws) state.options |= FOS_PICKFOLDERS;
  state.folder = argv[2];
  throw_after_run = throws;
  try {
    const HRESULT hr = show_chooser(state, nullptr);
    const char* path = state.has_result ? state.result.c_str() : "none";
    std::printf("hresult=0x%08X\npath=%s\n", static_cast<unsigned>(hr), path);
  } catch (const std::exception& e) {
    std::printf("thrown=%s\n", e.what());
    std::fflush(stdout);
    for (;;) pause();
  }
  return 0;
}
