// Opening C streams from mode flags, and their owning handle.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

namespace grenwick {

using open_mode_t = std::uint16_t;
constexpr open_mode_t open_read = 1;
constexpr open_mode_t open_update = 2;
constexpr open_mode_t open_write = 4;
constexpr open_mode_t open_append = 8;
constexpr open_mode_t open_binary = 16;

struct close_file_deleter {
  void operator()(std::FILE* f) const noexcept {
    if (f) std::fclose(f);
  }
};

// Empty when the open failed.
using file_t = std::unique_ptr<std::FILE, close_file_deleter>;

// Only the mode values of the mode table mean anything; others fail to open.
// The narrow name is taken as bytes; the 16-bit one as UTF-16.
file_t open_file(const char* path, open_mode_t mode);
file_t open_file(const char16_t* path, open_mode_t mode);

}  // namespace grenwick
