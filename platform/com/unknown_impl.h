// Shared plumbing of the layer's COM objects: reference counting,
// QueryInterface over a single-inheritance interface chain, and the guard
// that keeps C++ exceptions from crossing a COM boundary.
#pragma once

#include <atomic>
#include <new>
#include <utility>

#include "platform/com.h"

namespace platform::com {

// Runs f (returning HRESULT); allocation failure becomes E_OUTOFMEMORY and
// any other exception E_FAIL, so callers never see a throw.
template <class F>
HRESULT guarded(F&& f) noexcept {
  try {
    return std::forward<F>(f)();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

// Base of an object implementing interface I (and everything I derives
// from). Extra lists further interfaces of the same chain, or extra
// interfaces the object also implements through its own bases.
// Objects start with one reference, owned by whoever made them.
template <class I, class... Extra>
class unknown_impl : public I, public Extra... {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    void* found = nullptr;
    if (riid == IID_IUnknown) {
      found = static_cast<IUnknown*>(static_cast<I*>(this));
    } else if (!query_self(riid, found)) {
      (void)((riid == uuid_of<Extra>() && (found = static_cast<Extra*>(this)) != nullptr) || ...);
    }
    if (found == nullptr) return E_NOINTERFACE;
    AddRef();
    *object = found;
    return S_OK;
  }
  ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 protected:
  unknown_impl() = default;
  ~unknown_impl() override = default;
  // Answers the interfaces of I's own chain; an object overrides this to
  // add the bases of I (IWICBitmap answers IWICBitmapSource too).
  virtual bool query_self(REFIID riid, void*& found) {
    if (riid == uuid_of<I>()) {
      found = static_cast<I*>(this);
      return true;
    }
    return false;
  }
  // Helper for query_self overrides: answers B when riid names it.
  template <class B>
  bool answer(REFIID riid, void*& found) {
    if (riid != uuid_of<B>()) return false;
    found = static_cast<B*>(static_cast<I*>(this));
    return true;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

// Owning interface pointer for the layer's own code.
template <class T>
class ref {
 public:
  ref() = default;
  explicit ref(T* p) : p_(p) {}  // takes over one reference
  ref(const ref& o) : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  ref(ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ref& operator=(ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~ref() {
    if (p_) p_->Release();
  }
  // Adds a reference to a borrowed pointer.
  static ref borrow(T* p) {
    if (p) p->AddRef();
    return ref(p);
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T** put() {
    reset();
    return &p_;
  }
  void reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  T* detach() { return std::exchange(p_, nullptr); }

 private:
  T* p_ = nullptr;
};

}  // namespace platform::com
