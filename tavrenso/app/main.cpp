// Entry of the icon program.
#include <malloc.h>

#include <iostream>

#include "platform/locale.h"
#include "tavrenso/app/entry.h"
#include "tavrenso/system/signal_cleanup.h"

int main() {
  // Keep freed memory for the next image instead of handing it back to the
  // system and faulting it in again: each split image reuses the same sizes.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 8 << 20);
  mallopt(M_TOP_PAD, 1 << 20);
  platform::prepare_console();
  tavrenso::remove_files_on_signals();
  return tavrenso::run_program(std::wcout, std::cerr, tavrenso::get_command_line);
}
