// Node blocks: freed ones first (last freed, first used: still in the cache),
// then the untouched rest of the newest chunk.
#include "sorvane/model/node_pool.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "sorvane/model/node.h"

#if defined(__SANITIZE_ADDRESS__)
#define SORVANE_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORVANE_POOL_ASAN 1
#endif
#endif
#ifdef SORVANE_POOL_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace sorvane {
namespace _sorvane_intern {
namespace node_pool {

const std::size_t block_bytes = sizeof(node);

namespace {

// Below the heap's threshold for giving a block a mapping of its own.
constexpr std::size_t chunk_bytes = 64 * 1024 - 64;

struct free_block {
  free_block* next;
};

struct chunk_t {
  chunk_t* next;
};

constexpr std::size_t block_align = alignof(std::max_align_t);
static_assert(alignof(node) <= block_align, "blocks keep the heap's alignment");
constexpr std::size_t stride = (sizeof(node) + alignof(node) - 1) / alignof(node) * alignof(node);
constexpr std::size_t first_block = (sizeof(chunk_t) + block_align - 1) / block_align * block_align;
constexpr std::size_t blocks_per_chunk = (chunk_bytes - first_block) / stride;
static_assert(blocks_per_chunk >= 64, "a chunk holds many nodes");

// Freed and untouched blocks are poisoned under the address sanitizer, so a
// node used after it died is still reported.
void poison(const void* p, std::size_t n) noexcept {
#ifdef SORVANE_POOL_ASAN
  ASAN_POISON_MEMORY_REGION(p, n);
#else
  (void)p, (void)n;
#endif
}

void unpoison(const void* p, std::size_t n) noexcept {
#ifdef SORVANE_POOL_ASAN
  ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
  (void)p, (void)n;
#endif
}

// Constant-initialised and never destroyed: a static that frees its nodes
// late in the process still finds the pool.
std::atomic_flag busy = ATOMIC_FLAG_INIT;
chunk_t* chunks = nullptr;
free_block* freed = nullptr;
char* untouched = nullptr;  // the rest of the newest chunk
char* untouched_end = nullptr;
std::size_t live = 0;

class lock_t {
 public:
  lock_t() noexcept {
    while (busy.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  ~lock_t() { busy.clear(std::memory_order_release); }
  lock_t(const lock_t&) = delete;
  lock_t& operator=(const lock_t&) = delete;
};

void add_chunk() {
  auto* c = static_cast<chunk_t*>(std::malloc(chunk_bytes));
  if (c == nullptr) throw std::bad_alloc();
  c->next = chunks;
  chunks = c;
  untouched = reinterpret_cast<char*>(c) + first_block;
  untouched_end = untouched + blocks_per_chunk * stride;
  poison(untouched, blocks_per_chunk * stride);
}

// With no node left, every chunk goes back to the heap.
void free_all_chunks() noexcept {
  while (chunks != nullptr) {
    chunk_t* c = chunks;
    unpoison(c, chunk_bytes);
    chunks = c->next;
    std::free(c);
  }
  freed = nullptr;
  untouched = untouched_end = nullptr;
}

}  // namespace

void* allocate() {
  const lock_t lock;
  void* block;
  if (freed != nullptr) {
    unpoison(freed, stride);
    block = freed;
    freed = freed->next;
  } else {
    if (untouched == untouched_end) add_chunk();
    block = untouched;
    untouched += stride;
    unpoison(block, stride);
  }
  ++live;
  return block;
}

void release(void* block) noexcept {
  if (block == nullptr) return;
  const lock_t lock;
  if (--live == 0) {
    free_all_chunks();
    return;
  }
  auto* b = static_cast<free_block*>(block);
  b->next = freed;
  freed = b;
  poison(b, stride);
}

}  // namespace node_pool

void* node::operator new(std::size_t size) {
  return size == node_pool::block_bytes ? node_pool::allocate() : ::operator new(size);
}

void node::operator delete(void* p, std::size_t size) noexcept {
  if (size == node_pool::block_bytes) node_pool::release(p);
  else ::operator delete(p);
}

}  // namespace _sorvane_intern
}  // namespace sorvane
