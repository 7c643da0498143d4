// Node blocks: freed ones first (last freed, first used: still in the cache),
// then the untouched rest of the newest chunk.
#include "sorvane/model/node_pool.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "sorvane/model/node.h"
#include "sorvane/model/poisoning.h"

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

// Freed and untouched blocks are poisoned (poisoning.h), so a node used
// after it died is still reported.

// Constant-initialised and never destroyed: a static that frees its nodes
// late in the process still finds the pool.
std::atomic_flag busy = ATOMIC_FLAG_INIT;
chunk_t* chunks = nullptr;
free_block* freed = nullptr;  // last freed first
free_block* freed_last = nullptr;
std::size_t freed_count = 0;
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
  freed = freed_last = nullptr;
  freed_count = 0;
  untouched = untouched_end = nullptr;
}

// Under the lock: one block, freed ones first.
void* take_locked() {
  void* block;
  if (freed != nullptr) {
    unpoison(freed, stride);
    block = freed;
    freed = freed->next;
    if (freed == nullptr) freed_last = nullptr;
    --freed_count;
  } else {
    if (untouched == untouched_end) add_chunk();
    block = untouched;
    untouched += stride;
    unpoison(block, stride);
  }
  ++live;
  return block;
}

// Under the lock: count blocks are no longer used.
bool drop_live(std::size_t count) noexcept {
  live -= count;
  if (live != 0) return false;
  free_all_chunks();
  return true;
}

// Gives back count blocks linked from first to last (each poisoned).
void release_chain(free_block* first, free_block* last, std::size_t count) noexcept {
  const lock_t lock;
  if (drop_live(count)) return;
  unpoison(last, sizeof(free_block));
  last->next = freed;
  poison(last, sizeof(free_block));
  if (freed == nullptr) freed_last = last;
  freed = first;
  freed_count += count;
}

// Gives back an untouched run [first, end) by moving the untouched mark back,
// when nothing was carved behind it; false otherwise.
bool return_run(char* first, char* end) noexcept {
  const lock_t lock;
  if (end != untouched) return false;
  untouched = first;
  drop_live(static_cast<std::size_t>(end - first) / stride);
  return true;
}

// Links block in front of first and poisons it.
free_block* link(void* block, free_block* first) noexcept {
  auto* b = static_cast<free_block*>(block);
  b->next = first;
  poison(b, stride);
  return b;
}

}  // namespace

void* allocate() {
  const lock_t lock;
  return take_locked();
}

void release(void* block) noexcept {
  if (block == nullptr) return;
  free_block* b = link(block, nullptr);
  release_chain(b, b, 1);
}

// ---- batch ----

batch::~batch() {
  if (run_ != run_end_ && !return_run(run_, run_end_)) {
    for (; run_ != run_end_; run_ += stride) {
      unpoison(run_, stride);
      give_back(run_);
    }
  }
  if (count_ != 0) release_chain(static_cast<free_block*>(blocks_), static_cast<free_block*>(last_), count_);
}

// All freed blocks when there are any, taken in one step: walking a chain of
// blocks spread over the heap would wait for memory at every block, where
// taking them one by one overlaps the wait with building the node. Else a
// run of untouched blocks, not written here: the first write to fresh memory
// is the node's own.
void batch::refill() {
  constexpr std::size_t largest = 1024;
  const lock_t lock;
  if (freed != nullptr) {
    blocks_ = freed;
    last_ = freed_last;
    count_ = freed_count;
    live += freed_count;
    freed = freed_last = nullptr;
    freed_count = 0;
    return;
  }
  if (untouched == untouched_end) add_chunk();
  const std::size_t n = std::min(next_size_, static_cast<std::size_t>(untouched_end - untouched) / stride);
  run_ = untouched;
  run_end_ = untouched += n * stride;
  live += n;
  if (next_size_ < largest) next_size_ *= 2;
}

void* batch::take() {
  if (count_ == 0 && run_ == run_end_) refill();
  if (run_ != run_end_) {
    void* b = run_;
    run_ += stride;
    unpoison(b, stride);
    return b;
  }
  auto* b = static_cast<free_block*>(blocks_);
  unpoison(b, stride);
  blocks_ = b->next;
  __builtin_prefetch(blocks_, 1);  // the next node's block, read and written soon
  if (--count_ == 0) last_ = nullptr;
  return b;
}

void batch::give_back(void* block) noexcept {
  if (block == nullptr) return;
  blocks_ = link(block, static_cast<free_block*>(blocks_));
  if (count_++ == 0) last_ = block;
}

// ---- dead_blocks ----

// Kept in the order of death, close to the order the nodes were made in: the
// next parse then uses its blocks front to back.
void dead_blocks::add(void* block) noexcept {
  free_block* b = link(block, nullptr);
  if (last_ != nullptr) {
    auto* last = static_cast<free_block*>(last_);
    unpoison(last, sizeof(free_block));
    last->next = b;
    poison(last, sizeof(free_block));
  } else {
    first_ = b;
  }
  last_ = b;
  ++count_;
}

void dead_blocks::release_all() noexcept {
  if (count_ == 0) return;
  release_chain(static_cast<free_block*>(first_), static_cast<free_block*>(last_), count_);
  first_ = last_ = nullptr;
  count_ = 0;
}

}  // namespace node_pool

void* node::operator new(std::size_t size) {
  return size == node_pool::block_bytes ? node_pool::allocate() : ::operator new(size);
}

void node::operator delete(void* p, std::size_t size) noexcept {
  if (size == node_pool::block_bytes) node_pool::release(p);
  else ::operator delete(p);
}

// node is final: the size is always a block's.
void* node::operator new(std::size_t, node_pool::batch& from) { return from.take(); }

// Only for a construction that failed.
void node::operator delete(void* p, node_pool::batch& from) noexcept { from.give_back(p); }

}  // namespace _sorvane_intern
}  // namespace sorvane
