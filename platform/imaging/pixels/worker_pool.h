// Threads kept for the whole process, for the pixel loops that split their
// work: starting threads anew for every image costs about as much as a small
// image's work.
#pragma once

#include <cstdint>
#include <functional>

namespace platform::imaging::detail {

// Calls `work` on this thread and on up to `helpers` kept threads at once and
// returns when every call has returned. `work` must not throw; it is usually
// a loop that takes pieces of a job until none is left. While another caller
// has the helpers, or when no thread can be started, `work` runs here alone.
void run_on_helpers(std::uint32_t helpers, const std::function<void()>& work);

// Cores this thread may run on now (its affinity mask, not the machine's).
std::uint32_t usable_cores();

}  // namespace platform::imaging::detail
