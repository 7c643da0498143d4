// The memory of nodes: fixed-size blocks carved from 64 KiB chunks.
//
// A document is mostly nodes, made and freed in bulk; the general heap
// spends much of a load and a teardown sorting such small blocks. Freed
// blocks serve the next nodes; when the last node is gone, every chunk goes
// back to the heap (so nothing stays behind when the library is unloaded).
// While any node lives, the pool keeps the blocks of the most nodes alive at
// once. One lock guards it: trees on different threads stay independent.
#pragma once

#include <cstddef>

namespace sorvane {
namespace _sorvane_intern {
namespace node_pool {

// The size of every block: a node.
extern const std::size_t block_bytes;

// A block of block_bytes; throws std::bad_alloc.
void* allocate();
// Gives back a block from allocate; null is ignored.
void release(void* block) noexcept;

// Blocks for a run of new nodes (a parse), taken from the pool a batch at a
// time: one lock per batch instead of one per node. A batch takes all the
// pool's freed blocks at once (another thread's parse meanwhile gets fresh
// ones); what is left goes back when the batch ends. One thread at a time.
class batch {
 public:
  batch() noexcept = default;
  ~batch();
  batch(const batch&) = delete;
  batch& operator=(const batch&) = delete;

  // A block of block_bytes; throws std::bad_alloc.
  void* take();
  // Gives back a block from take (a node whose construction failed).
  void give_back(void* block) noexcept;

 private:
  void refill();

  void* blocks_ = nullptr;  // freed blocks, linked through their first bytes
  void* last_ = nullptr;
  std::size_t count_ = 0;
  char* run_ = nullptr;  // untouched blocks, used front to back
  char* run_end_ = nullptr;
  std::size_t next_size_ = 16;  // grows while the run goes on
};

// Blocks of dead nodes, given back to the pool together (a tree's teardown):
// one lock for the lot. Each added block must come from the pool.
class dead_blocks {
 public:
  dead_blocks() noexcept = default;
  ~dead_blocks() { release_all(); }
  dead_blocks(const dead_blocks&) = delete;
  dead_blocks& operator=(const dead_blocks&) = delete;

  void add(void* block) noexcept;
  void release_all() noexcept;

 private:
  void* first_ = nullptr;
  void* last_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace node_pool
}  // namespace _sorvane_intern
}  // namespace sorvane
