#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "imaging/pixels/pixel_buffer.h"
#include "imaging/pixels/worker_pool.h"

namespace platform::imaging {

namespace {
constexpr std::size_t huge_page = std::size_t{2} << 20;
constexpr std::size_t small_page = 4096;
// MADV_POPULATE_WRITE (Linux 5.14); older kernels refuse it harmlessly.
#if defined(MADV_POPULATE_WRITE)
constexpr int populate_write = MADV_POPULATE_WRITE;
#else
constexpr int populate_write = 23;
#endif
// Blocks this large are faulted in by all cores, a slice each: the kernel
// clears every page it hands out, which costs more than a big image's
// decoding.
constexpr std::size_t shared_fault_bytes = std::size_t{64} << 20;
constexpr std::size_t fault_slice = 8 * huge_page;

void populate(std::uintptr_t first, std::uintptr_t last) {
  const std::size_t bytes = last - first;
  const std::uint32_t helpers =
      bytes < shared_fault_bytes ? 0 : std::min<std::uint32_t>(detail::usable_cores(), 64) - 1;
  if (helpers == 0) {
    madvise(reinterpret_cast<void*>(first), bytes, populate_write);
    return;
  }
  std::atomic<std::size_t> next{0};
  detail::run_on_helpers(helpers, [&] {
    for (std::size_t at; (at = next.fetch_add(fault_slice, std::memory_order_relaxed)) < bytes;)
      madvise(reinterpret_cast<void*>(first + at), std::min(fault_slice, bytes - at), populate_write);
  });
}
}  // namespace

void allocate_pixels(std::vector<std::uint8_t>& bytes, std::size_t n) {
  if (n >= 2 * huge_page && bytes.capacity() < n) {
    bytes.clear();
    bytes.shrink_to_fit();
    bytes.reserve(n);
    // The pages holding the block: huge pages where whole ones fit, then
    // all of them faulted in by one call rather than one trap per page.
    // Both are hints; failing changes nothing but speed.
    const auto first = reinterpret_cast<std::uintptr_t>(bytes.data()) & ~(small_page - 1);
    const auto last = (reinterpret_cast<std::uintptr_t>(bytes.data()) + n + small_page - 1) & ~(small_page - 1);
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    populate(first, last);
  }
  bytes.assign(n, 0);
}

pixel_buffer copy_of(const pixel_buffer& b) {
  pixel_buffer copy;
  copy.width = b.width;
  copy.height = b.height;
  copy.format = b.format;
  copy.stride = b.stride;
  copy.palette = b.palette;
  copy.dpi_x = b.dpi_x;
  copy.dpi_y = b.dpi_y;
  allocate_pixels(copy.pixels, b.pixels.size());
  if (!b.pixels.empty()) std::memcpy(copy.pixels.data(), b.pixels.data(), b.pixels.size());
  return copy;
}

}  // namespace platform::imaging
