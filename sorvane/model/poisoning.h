// Memory a pool or arena hands out in pieces, marked for the address
// sanitizer: what is not handed out (or was given back) is poisoned, so a use
// of it is still reported. Nothing without the sanitizer.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define SORVANE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORVANE_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef SORVANE_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace sorvane {
namespace _sorvane_intern {

inline void poison(const void* p, std::size_t n) noexcept {
#ifdef SORVANE_ADDRESS_SANITIZER
  ASAN_POISON_MEMORY_REGION(p, n);
#else
  (void)p, (void)n;
#endif
}

inline void unpoison(const void* p, std::size_t n) noexcept {
#ifdef SORVANE_ADDRESS_SANITIZER
  ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
  (void)p, (void)n;
#endif
}

}  // namespace _sorvane_intern
}  // namespace sorvane
