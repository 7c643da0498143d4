#include "sorvane/model/document_memory.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace sorvane {
namespace _sorvane_intern {
namespace {

// Each chunk is as large as all before it together, within these bounds: few
// chunks for a large document, at most one largest chunk left unused.
constexpr std::size_t smallest_chunk = 4096 - 64;
constexpr std::size_t largest_chunk = 256 * 1024 - 64;
constexpr std::size_t chunk_header = alignof(std::max_align_t);

}  // namespace

document_memory::~document_memory() {
  while (chunks_ != nullptr) {
    chunk* c = chunks_;
    chunks_ = c->next;
    unpoison(c, c->size);
    std::free(c);
  }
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
