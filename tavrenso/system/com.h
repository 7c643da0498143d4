// Counted COM apartment scope and the owning COM interface pointer.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/com.h"
#include "tavrenso/system/error.h"

namespace tavrenso {

// Base of the program's classes that must not be copied.
class not_copyable {
 protected:
  not_copyable() = default;
  ~not_copyable() = default;

 public:
  not_copyable(const not_copyable&) = delete;
  not_copyable& operator=(const not_copyable&) = delete;
};

namespace _win {
// Category tag of the imaging codecs' apartment counter.
struct WinCodec {};
}  // namespace _win

namespace _detail {

enum class ref_result : int { initialize = 0, uninitialize = 1, ok = 2, error = 3 };

// The two COM calls behind every apartment scope.
class basic_com {
 protected:
  // Throws win_os_error on RPC_E_CHANGED_MODE; every other result is returned.
  static HRESULT _Initialize(DWORD concurrency_model);
  static void _Uninitialize();
};

// Enters a single-threaded apartment for its lifetime. The per-category
// counter decides which destruction leaves the apartment; it is a plain
// variable because the program uses COM on one thread only.
template <class _ComCategory>
class com : public not_copyable, public basic_com {
 public:
  static std::uint16_t ref_count;

  com() { initialize(); }
  ~com() { uninitialize(); }

 protected:
  void initialize() {
    const ref_result state = _Acquire();
    check_or_throw(state == ref_result::initialize || state == ref_result::ok,
                   "'com<_ComCategory>::initialize' failed while: (state == ref_result::initialize || "
                   "state == ref_result::ok) == false");
    // On every acquire, also for a nested holder (S_FALSE). A refused
    // apartment leaves no holder behind.
    try {
      _Initialize(COINIT_APARTMENTTHREADED);
    } catch (...) {
      _Release();
      throw;
    }
  }

  void uninitialize() noexcept {
    if (_Release() == ref_result::uninitialize) _Uninitialize();
  }

 private:
  static ref_result _Acquire() noexcept {
    if (ref_count >= 0xFFF0u) return ref_result::error;
    ++ref_count;
    return ref_count == 1 ? ref_result::initialize : ref_result::ok;
  }

  static ref_result _Release() noexcept {
    if (ref_count == 0) return ref_result::error;
    --ref_count;
    return ref_count == 0 ? ref_result::uninitialize : ref_result::ok;
  }
};

template <class _ComCategory>
std::uint16_t com<_ComCategory>::ref_count = 0;

template <class I>
struct default_com_release {
  void operator()(I* p) const noexcept {
    if (p) p->Release();
  }
};

// Owns one counted reference to a COM interface; moves, never copies.
template <class I, class R = default_com_release<I>>
class com_ptr : public not_copyable {
 public:
  com_ptr() noexcept = default;
  com_ptr(com_ptr&& other) noexcept : not_copyable(), ptr_(other.ptr_), release_(std::move(other.release_)) {
    other.ptr_ = nullptr;
  }
  com_ptr& operator=(com_ptr&& other) noexcept {
    if (this != &other) {
      reset();
      ptr_ = other.ptr_;
      release_ = std::move(other.release_);
      other.ptr_ = nullptr;
    }
    return *this;
  }
  ~com_ptr() { reset(); }

  // The object is already empty while Release runs.
  void reset() noexcept {
    I* p = ptr_;
    ptr_ = nullptr;
    release_(p);
  }

  // Out-parameter slot for a creating call: the held interface is released
  // first, the new reference stored there is owned from then on.
  I** put() noexcept {
    reset();
    return &ptr_;
  }
  void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

  I* get() const noexcept { return ptr_; }
  I* operator->() const noexcept { return ptr_; }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }

 private:
  I* ptr_ = nullptr;
  R release_{};
};

}  // namespace _detail
}  // namespace tavrenso
