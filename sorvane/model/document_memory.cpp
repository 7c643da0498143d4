#include "sorvane/model/document_memory.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace sorvane {
namespace _sorvane_intern {
namespace {

// Each text chunk is as large as all before it together, within these
// bounds: few chunks for a large document, at most one largest chunk left
// unused.
constexpr std::size_t smallest_chunk = 4096 - 64;
constexpr std::size_t largest_chunk = 64 * 1024 - 64;
constexpr std::size_t chunk_header = alignof(std::max_align_t);
// Node runs double in the same way, from one page up to 32 KiB: at most one
// such run left partly unused.
constexpr std::size_t largest_run_pages = 16;

}  // namespace

document_memory::~document_memory() {
  for (const auto& run : runs_) {
    unpoison(run.first, run.second);
    std::free(run.first);
  }
  while (chunks_ != nullptr) {
    chunk* c = chunks_;
    chunks_ = c->next;
    unpoison(c, c->size);
    std::free(c);
  }
}

// The untouched pages and their blocks stay poisoned until used.
void document_memory::next_page() {
  if (next_page_ == run_end_) {
    const std::size_t pages = runs_.empty() ? 1 : std::min(runs_.back().second / page_bytes * 2, largest_run_pages);
    const std::size_t bytes = pages * page_bytes;
    // Room first (doubling, as a push would): a failed step keeps nothing.
    if (runs_.size() == runs_.capacity()) runs_.reserve(std::max<std::size_t>(8, 2 * runs_.size()));
    auto* run = static_cast<char*>(std::aligned_alloc(page_bytes, bytes));
    if (run == nullptr) throw std::bad_alloc();
    runs_.emplace_back(run, bytes);
    poison(run, bytes);
    next_page_ = run;
    run_end_ = run + bytes;
  }
  unpoison(next_page_, page_header);
  *reinterpret_cast<document_memory**>(next_page_) = this;
  next_node_ = next_page_ + page_header;
  page_end_ = next_node_ + nodes_per_page * node_bytes;
  next_page_ += page_bytes;
}

char* document_memory::add_chunk(std::size_t bytes, std::size_t align) {
  static_assert(sizeof(chunk) <= chunk_header, "the header keeps the heap's alignment");
  const std::size_t wanted = std::clamp(total_, smallest_chunk, largest_chunk);
  if (bytes > static_cast<std::size_t>(-1) / 2) throw std::bad_alloc();
  const std::size_t size = std::max(wanted, chunk_header + bytes + align);
  auto* c = static_cast<chunk*>(std::malloc(size));
  if (c == nullptr) throw std::bad_alloc();
  c->next = chunks_;
  c->size = size;
  chunks_ = c;
  total_ += size;
  char* const first = reinterpret_cast<char*>(c) + chunk_header;
  end_ = reinterpret_cast<char*>(c) + size;
  poison(first, static_cast<std::size_t>(end_ - first));
  // chunk_header keeps the heap's alignment, which no request exceeds.
  return first;
}

}  // namespace _sorvane_intern
}  // namespace sorvane
