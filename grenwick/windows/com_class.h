// One counted entry into the COM apartment of the calling thread. The count
// is process-wide and unlocked: only the first holder enters COM, only the
// last one leaves, so nested holders never leave early. All calls are
// expected from the one thread that shows the dialogs.
#pragma once

#include <cstdint>

#include "grenwick/not_copyable.h"
#include "grenwick/windows/com_ptr.h"
#include "platform/com.h"

namespace grenwick::windows::com {

class basic_ref_counter : private grenwick::not_copyable {};

template <class Owner, int N>
class ref_counter : public basic_ref_counter {
 public:
  static std::uint32_t count() { return counter_; }

 protected:
  static inline std::uint32_t counter_ = 0;
};

class com_class : public ref_counter<com_class, 0> {
 public:
  // Beyond this the counter stops; it cannot be reached in practice.
  static constexpr std::uint32_t count_limit = 0xFFFFFFF0u;

  // mode -1 stands for COINIT_APARTMENTTHREADED. Throws windows_error when
  // the thread is already in an apartment of the other model.
  explicit com_class(int mode);
  ~com_class();

  template <class T>
  HRESULT create_instance(com_ptr<T>& target, REFCLSID clsid, IUnknown* outer, DWORD context) {
    if (!target.empty()) target.reset(nullptr);
    return CoCreateInstance(clsid, outer, context, uuid_of<T>(), reinterpret_cast<void**>(target.put()));
  }
};

}  // namespace grenwick::windows::com
