// The memory of one document: its nodes, and the names, string values and
// child lists its readers store. Everything is carved from blocks the
// document owns and freed at once with the root; a document is used by one
// thread at a time, so nothing here locks.
//
// Nodes come from pages of page_bytes at an address that is a multiple of
// page_bytes, each page headed by a pointer to its document: any node finds
// its document from its own address, whatever its depth. An erased node's
// block waits on a free list for the document's next node. Texts and lists
// are carved front to back from chunks of their own and never freed alone: a
// text or list a setter replaces later stays until the document dies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "sorvane/model/poisoning.h"

namespace sorvane {
namespace _sorvane_intern {

class document_memory {
 public:
  // The size of every node block (node.cpp checks it against the node).
  static constexpr std::size_t node_bytes = 40;

  document_memory() noexcept = default;
  ~document_memory();
  document_memory(const document_memory&) = delete;
  document_memory& operator=(const document_memory&) = delete;

  // The document of a block from allocate_node.
  static document_memory& of(const void* node_block) noexcept {
    const auto page = reinterpret_cast<std::uintptr_t>(node_block) & ~std::uintptr_t{page_bytes - 1};
    return **reinterpret_cast<document_memory* const*>(page);
  }

  // A block of node_bytes; throws std::bad_alloc.
  void* allocate_node() {
    if (free_nodes_ != nullptr) {
      free_block* b = free_nodes_;
      unpoison(b, node_bytes);
      free_nodes_ = b->next;
      return b;
    }
    if (next_node_ == page_end_) next_page();
    void* b = next_node_;
    next_node_ += node_bytes;
    unpoison(b, node_bytes);
    return b;
  }
  // Takes back a block from allocate_node for the next node.
  void release_node(void* block) noexcept {
    auto* b = static_cast<free_block*>(block);
    b->next = free_nodes_;
    free_nodes_ = b;
    poison(b, node_bytes);
  }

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

  // Something of the document took a block of the general heap (a setter's
  // text, a list grown by an append): the root's end must then visit every
  // node. A document only read has nothing outside its own memory.
  void note_heap_use() noexcept { heap_used_ = true; }
  bool heap_used() const noexcept { return heap_used_; }

  // Every name and string value of the document so far is text the JSON
  // reader took, whose escapes it can read back: a writer need not check
  // them again. A setter's text or a binary document's ends that.
  void note_unparsed_text() noexcept { all_texts_parsed_ = false; }
  bool all_texts_parsed() const noexcept { return all_texts_parsed_; }

 private:
  // A page is its document's address and 51 node blocks, to the byte.
  static constexpr std::size_t page_bytes = 2048;
  static constexpr std::size_t page_header = sizeof(document_memory*);
  static constexpr std::size_t nodes_per_page = (page_bytes - page_header) / node_bytes;
  struct free_block {
    free_block* next;
  };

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

  void next_page();
  struct chunk {
    chunk* next;
    std::size_t size;
  };
  char* add_chunk(std::size_t bytes, std::size_t align);

  // Node pages, in runs of pages allocated together: each run's address and
  // bytes.
  std::vector<std::pair<char*, std::size_t>> runs_;
  char* next_page_ = nullptr;  // the newest run's first untouched page
  char* run_end_ = nullptr;
  char* next_node_ = nullptr;  // the untouched rest of the current page
  char* page_end_ = nullptr;
  free_block* free_nodes_ = nullptr;  // erased nodes' blocks, last erased first

  // Text and list chunks.
  chunk* chunks_ = nullptr;
  char* free_ = nullptr;  // the untouched rest of the newest chunk
  char* end_ = nullptr;
  std::size_t total_ = 0;  // bytes of all chunks

  bool heap_used_ = false;
  bool all_texts_parsed_ = true;
};

}  // namespace _sorvane_intern
}  // namespace sorvane
