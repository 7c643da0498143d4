// An owning pointer to one COM interface: it holds exactly one reference.
#pragma once

#include <utility>

#include "grenwick/not_copyable.h"
#include "platform/com.h"

namespace grenwick::windows::com {

template <class T>
struct default_com_deleter {
  void operator()(T* p) const {
    if (p != nullptr) p->Release();
  }
};

template <class T, class D = default_com_deleter<T>>
class com_ptr : private grenwick::not_copyable {
 public:
  com_ptr() = default;
  ~com_ptr() { reset(nullptr); }

  T* get() const { return ptr_; }
  bool empty() const { return ptr_ == nullptr; }
  // The slot a creating call writes a new interface into; for empty pointers.
  T** put() { return &ptr_; }

  void reset(T* p) {
    T* old = std::exchange(ptr_, p);
    deleter_(old);
  }

  // The target should be empty: what it holds is overwritten, not released.
  template <class U, class E>
  HRESULT query_interface(com_ptr<U, E>& target) const {
    if (empty()) return E_FAIL;
    return ptr_->QueryInterface(uuid_of<U>(), reinterpret_cast<void**>(target.put()));
  }

 private:
  D deleter_;
  T* ptr_ = nullptr;
};

}  // namespace grenwick::windows::com
