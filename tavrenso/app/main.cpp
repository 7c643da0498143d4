// Entry of the icon program.
#include <iostream>

#include "platform/locale.h"
#include "tavrenso/app/entry.h"

int main() {
  platform::prepare_console();
  return tavrenso::run_program(std::wcout, std::cerr, tavrenso::get_command_line);
}
