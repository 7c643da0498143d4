// A growable read/write stream over memory.
#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include "com/unknown_impl.h"
#include "shell/streams.h"

namespace platform::shell {
namespace {

class memory_stream final : public com::unknown_impl<IStream> {
 public:
  memory_stream(const void* initial, ULONG bytes)
      : data_(static_cast<const std::uint8_t*>(initial), static_cast<const std::uint8_t*>(initial) + bytes) {}

  // The position may lie past the end, in which case left is 0. For example, with 10 bytes and
  // position 8, asking for 5 copies 2, advances the position to 10 and returns S_FALSE.
  HRESULT Read(void* buffer, ULONG bytes, ULONG* read) override {
    if (read) *read = 0;
    if (buffer == nullptr && bytes != 0) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(mutex_);
    ULONGLONG left = position_ < data_.size() ? data_.size() - position_ : 0;
    ULONG n = static_cast<ULONG>(std::min<ULONGLONG>(left, bytes));
    if (n) std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    if (read) *read = n;
    return n == bytes ? S_OK : S_FALSE;
  }

  HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) override {
    if (written) *written = 0;
    if (buffer == nullptr && bytes != 0) return E_INVALIDARG;
    // Runs inside guarded because resize may throw when memory runs out.
    return com::guarded([&]() -> HRESULT {
      std::lock_guard<std::mutex> hold(mutex_);
      if (bytes == 0) return S_OK;
      ULONGLONG end = position_ + bytes;
      // end < position_ catches wraparound of the 64-bit sum. Anything above what the vector can
      // hold is reported as a full medium.
      if (end > data_.max_size() || end < position_) return STG_E_MEDIUMFULL;
      // Writing past the end fills the gap with zeros. For example, with a size of 10 and position
      // 12, writing 3 bytes resizes to 15, and bytes 10 and 11 read as zero.
      if (end > data_.size()) data_.resize(static_cast<std::size_t>(end));  // gap reads as zero
      std::memcpy(data_.data() + position_, buffer, bytes);
      position_ = end;
      if (written) *written = bytes;
      return S_OK;
    });
  }

  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* new_position) override {
    std::lock_guard<std::mutex> hold(mutex_);
    LONGLONG base;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(position_); break;
      case STREAM_SEEK_END: base = static_cast<LONGLONG>(data_.size()); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    LONGLONG at;
    // Overflow in base + move and a negative result are both refused, and the position is then
    // left unchanged. Positions past the end are allowed.
    if (__builtin_add_overflow(base, move.QuadPart, &at) || at < 0) return STG_E_INVALIDFUNCTION;
    position_ = static_cast<ULONGLONG>(at);
    if (new_position) new_position->QuadPart = position_;
    return S_OK;
  }

  HRESULT SetSize(ULARGE_INTEGER size) override {
    return com::guarded([&]() -> HRESULT {
      std::lock_guard<std::mutex> hold(mutex_);
      if (size.QuadPart > data_.max_size()) return STG_E_MEDIUMFULL;
      // The position is not changed, so shrinking below it makes the next Read return 0 bytes with
      // S_FALSE.
      data_.resize(static_cast<std::size_t>(size.QuadPart));
      return S_OK;
    });
  }

  // There is nothing to flush; the data lives only in data_.
  HRESULT Commit(DWORD) override { return S_OK; }

  HRESULT Stat(STATSTG* stat, DWORD) override {
    if (stat == nullptr) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(mutex_);
    stat->pwcsName = nullptr;
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = data_.size();
    return S_OK;
  }

 protected:
  bool query_self(REFIID riid, void*& found) override {
    return unknown_impl::query_self(riid, found) || answer<ISequentialStream>(riid, found);
  }

 private:
  // Holds a copy of the initial bytes and grows with writes and SetSize.
  std::vector<std::uint8_t> data_;
  ULONGLONG position_ = 0;
  std::mutex mutex_;
};

}  // namespace
}  // namespace platform::shell

HRESULT CreateStreamOnMemory(const void* initial, ULONG bytes, IStream** stream) {
  if (stream == nullptr) return E_INVALIDARG;
  *stream = nullptr;
  // A null pointer is accepted only with zero bytes, which gives an empty stream.
  if (initial == nullptr && bytes != 0) return E_INVALIDARG;
  return platform::com::guarded([&]() -> HRESULT {
    *stream = new platform::shell::memory_stream(initial, bytes);
    return S_OK;
  });
}
