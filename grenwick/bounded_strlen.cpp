#include "grenwick/bounded_strlen.h"

#include <cstring>

unsigned bounded_strlen(const char* s, unsigned max) noexcept {
  return static_cast<unsigned>(::strnlen(s, max));
}
