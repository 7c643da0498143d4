// Bytes the C heap has handed out and not yet taken back: shows that memory
// is given back or used again. Under the address sanitizer the heap is its
// own and reports nothing here; its leak check judges instead.
#pragma once

#include <malloc.h>

namespace test_support {

// Blocks large enough to get a mapping of their own count too.
inline long long heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long long>(info.uordblks + info.hblkhd);
}

inline bool heap_counted() {
  const struct mallinfo2 info = mallinfo2();
  return info.arena != 0 || info.uordblks != 0;
}

}  // namespace test_support
