#include <cstdlib>

#include "platform/com.h"

void* CoTaskMemAlloc(SIZE_T bytes) {
  // A zero-byte request still gives a distinct, freeable block.
  return std::malloc(bytes == 0 ? 1 : bytes);
}

void CoTaskMemFree(void* mem) { std::free(mem); }
