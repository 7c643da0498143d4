#include "imaging/codecs/png_row_wavefront.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/codecs/png_filters.h"
#include "imaging/pixels/worker_pool.h"

namespace platform::imaging::codec_detail {
namespace {

// Rows are undone in spans of about this many bytes: small enough that the
// row below starts soon, large enough that handing over costs little.
constexpr std::size_t k_span_bytes = 4096;

bool one_thread(const std::uint8_t* filtered, std::size_t row_bytes, std::size_t bpp, std::uint32_t height,
                const std::function<void(std::uint32_t, const std::uint8_t*)>& emit) {
  std::vector<std::uint8_t> rows(2 * row_bytes, 0);  // the previous row starts as zeros
  std::uint8_t* prev = rows.data();
  std::uint8_t* cur = rows.data() + row_bytes;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* line = filtered + std::size_t(y) * (row_bytes + 1);
    std::memcpy(cur, line + 1, row_bytes);
    if (!unfilter_row(line[0], cur, prev, row_bytes, bpp)) return false;
    emit(y, cur);
    std::swap(prev, cur);
  }
  return true;
}

#if defined(__linux__)
// A waiting thread's spin budget: at most about a millisecond per wait.
constexpr int k_most_spins = 32768, k_fewest_spins = 256;

// A row's progress: spans undone, then one more once emitted. The top bit
// says a thread sleeps on the word; whoever moves it on wakes the sleepers.
class progress {
 public:
  static constexpr std::uint32_t k_sleeper = 1u << 31;

  // `spins` is the waiting thread's own spin budget, kept across waits.
  void wait_for(std::uint32_t at_least, int& spins) {
    bool slept = false;
    for (int tries = 0;; ++tries) {
      std::uint32_t now = value_.load(std::memory_order_acquire);
      if ((now & ~k_sleeper) >= at_least) {
        if (tries > 0 && !slept) spins = std::min(k_most_spins, spins * 2);
        return;
      }
      // Spin first: the row above is usually a span or two away, while a
      // wake-up through the kernel costs tens of microseconds on virtual
      // machines (about one per row when measured with a short spin). On a
      // busy machine the row above is often off its core: spinning then
      // only burns time, so each sleep cuts the budget.
      if (tries < spins) {
        pause();
        continue;
      }
      if (!slept) spins = std::max(k_fewest_spins, spins / 2);
      slept = true;
      if (!(now & k_sleeper)) {
        if (!value_.compare_exchange_weak(now, now | k_sleeper, std::memory_order_acquire)) continue;
        now |= k_sleeper;
      }
      // Returns at once if the word changed since: no wake-up is lost.
      syscall(SYS_futex, word(), FUTEX_WAIT_PRIVATE, now, nullptr, nullptr, 0);
    }
  }

  void publish(std::uint32_t value) {
    if (value_.exchange(value, std::memory_order_release) & k_sleeper)
      syscall(SYS_futex, word(), FUTEX_WAKE_PRIVATE, 0x7FFFFFFF, nullptr, nullptr, 0);
  }

 private:
  static void pause() {
#if defined(__SSE2__)
    _mm_pause();
#endif
  }
  std::uint32_t* word() { return reinterpret_cast<std::uint32_t*>(&value_); }

  static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                    std::atomic<std::uint32_t>::is_always_lock_free,
                "the futex works on the atomic's own word");
  std::atomic<std::uint32_t> value_{0};
};

bool wavefront(const std::uint8_t* filtered, std::size_t row_bytes, std::size_t bpp, std::uint32_t height,
               std::uint32_t threads, const std::function<void(std::uint32_t, const std::uint8_t*)>& emit) {
  const std::size_t span = std::max<std::size_t>(bpp, k_span_bytes / bpp * bpp);
  const std::uint32_t spans = std::uint32_t((row_bytes + span - 1) / span);
  const std::uint32_t emitted = spans + 1;
  // Each row is undone in a slot of a ring; a slot is reused once its row is
  // emitted and the row below it, which reads it, is undone.
  const std::uint32_t slots = 2 * threads;
  std::vector<std::uint8_t> ring(std::size_t(slots) * row_bytes);
  const std::vector<std::uint8_t> zeros(row_bytes, 0);
  std::unique_ptr<progress[]> done(new progress[height]);
  std::atomic<std::uint32_t> next{0};
  std::atomic<bool> failed{false};

  const std::function<void()> work = [&] {
    int spins = k_most_spins;
    for (;;) {
      if (failed.load(std::memory_order_relaxed)) return;
      // Rows are taken in order and every row waits only on rows above it,
      // so the lowest unfinished row can always go on.
      const std::uint32_t y = next.fetch_add(1, std::memory_order_relaxed);
      if (y >= height) return;
      if (y >= slots) {
        done[y - slots].wait_for(emitted, spins);
        done[y - slots + 1].wait_for(spans, spins);
      }
      std::uint8_t* row = ring.data() + std::size_t(y % slots) * row_bytes;
      const std::uint8_t* prev = y == 0 ? zeros.data() : ring.data() + std::size_t((y - 1) % slots) * row_bytes;
      const std::uint8_t* line = filtered + std::size_t(y) * (row_bytes + 1);
      std::memcpy(row, line + 1, row_bytes);
      const std::uint8_t filter = line[0];
      const bool reads_above = filter >= 2;  // Up, Average, Paeth
      // A row moves on only once the row above has been read in, so every
      // row up to one that has moved on has been read from `filtered`.
      if (y > 0) done[y - 1].wait_for(1, spins);
      bool ok = true;
      for (std::uint32_t p = 0; p < spans && ok; ++p) {
        const std::size_t begin = p * span, end = std::min(row_bytes, begin + span);
        // Paeth and Average read the byte above and the one before it.
        if (reads_above && y > 0 && p > 0) done[y - 1].wait_for(p + 1, spins);
        ok = unfilter_span(filter, row, prev, begin, end, bpp);
        done[y].publish(p + 1);
      }
      if (ok) {
        emit(y, row);
      } else {
        failed.store(true, std::memory_order_relaxed);
      }
      done[y].publish(emitted);
    }
  };
  detail::run_on_helpers(threads - 1, work);
  return !failed.load(std::memory_order_relaxed);
}
#endif

}  // namespace

bool unfilter_rows(const std::uint8_t* filtered, std::size_t row_bytes, std::size_t bpp, std::uint32_t height,
                   std::uint32_t threads, const std::function<void(std::uint32_t, const std::uint8_t*)>& emit) {
#if defined(__linux__)
  if (threads > 1 && height > 1) return wavefront(filtered, row_bytes, bpp, height, threads, emit);
#endif
  (void)threads;
  return one_thread(filtered, row_bytes, bpp, height, emit);
}

}  // namespace platform::imaging::codec_detail
