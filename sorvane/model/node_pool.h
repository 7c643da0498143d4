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

}  // namespace node_pool
}  // namespace _sorvane_intern
}  // namespace sorvane
