// The memory a reader fills for one document: the names, string values and
// child lists it stores, carved front to back from chunks and freed all at
// once with the root. Nothing carved is ever freed alone: a text or list a
// setter replaces later stays until the document dies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sorvane/model/poisoning.h"

namespace sorvane {
namespace _sorvane_intern {

class document_memory {
 public:
  document_memory() noexcept = default;
  ~document_memory();
  document_memory(const document_memory&) = delete;
  document_memory& operator=(const document_memory&) = delete;

  // bytes at a multiple of align (a power of two up to the heap's
  // alignment); throws std::bad_alloc.
  void* allocate(std::size_t bytes, std::size_t align) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(free_);
    const std::size_t pad = ((at + (align - 1)) & ~(align - 1)) - at;
    char* p = free_ + pad;
    if (free_ == nullptr || pad + bytes > static_cast<std::size_t>(end_ - free_)) p = add_chunk(bytes, align);
    free_ = p + bytes;
    unpoison(p, bytes);
    return p;
  }

  // A NUL-terminated copy of size bytes at first.
  const char* copy_text(const char* first, std::size_t size) {
    char* p = static_cast<char*>(allocate(size + 1, 1));
    copy_bytes(p, first, size);
    p[size] = 0;
    return p;
  }

 private:
  // Most texts are names and short values: a pair of overlapping moves each,
  // no library call.
  static void copy_bytes(char* to, const char* from, std::size_t n) noexcept {
    if (n > 32) {
      std::memcpy(to, from, n);
    } else if (n >= 16) {
      move<16>(to, from, 0);
      move<16>(to, from, n - 16);
    } else if (n >= 8) {
      move<8>(to, from, 0);
      move<8>(to, from, n - 8);
    } else if (n >= 4) {
      move<4>(to, from, 0);
      move<4>(to, from, n - 4);
    } else if (n != 0) {
      to[0] = from[0];
      to[n / 2] = from[n / 2];
      to[n - 1] = from[n - 1];
    }
  }
  template <std::size_t k>
  static void move(char* to, const char* from, std::size_t at) noexcept {
    char bytes[k];
    std::memcpy(bytes, from + at, k);
    std::memcpy(to + at, bytes, k);
  }

  struct chunk {
    chunk* next;
    std::size_t size;
  };
  char* add_chunk(std::size_t bytes, std::size_t align);

  chunk* chunks_ = nullptr;
  char* free_ = nullptr;  // the untouched rest of the newest chunk
  char* end_ = nullptr;
  std::size_t total_ = 0;  // bytes of all chunks
};

}  // namespace _sorvane_intern
}  // namespace sorvane
