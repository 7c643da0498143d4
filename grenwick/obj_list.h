// A list that owns the objects its pointers point to, in append order.
#pragma once

#include <vector>

#include "grenwick/deleters.h"
#include "grenwick/not_copyable.h"

namespace grenwick {
namespace _grenwick_intern {

template <typename T, typename D>
class obj_list : public not_copyable {
 public:
  using const_iterator = typename std::vector<T*>::const_iterator;
  // Writable slots, for an owner that empties them itself (a node tree torn
  // down without recursion); the slots must be null or owned when it returns.
  using iterator = typename std::vector<T*>::iterator;

  obj_list() = default;
  ~obj_list() { clear(); }

  // Never shrinks; a request beyond the vector's limit throws std::length_error.
  void reserve(unsigned n) { slots_.reserve(n); }

  // Null is ignored. When growing fails the list neither holds nor owns p.
  void push_back(T* p) {
    if (p) slots_.push_back(p);
  }

  unsigned size() const noexcept { return static_cast<unsigned>(slots_.size()); }

  T* operator[](unsigned i) const noexcept { return i < slots_.size() ? slots_[i] : nullptr; }

  const_iterator begin() const noexcept { return slots_.begin(); }
  const_iterator end() const noexcept { return slots_.end(); }
  iterator begin() noexcept { return slots_.begin(); }
  iterator end() noexcept { return slots_.end(); }

  T* find(const T* p) const noexcept {
    for (T* slot : slots_)
      if (slot == p) return slot;
    return nullptr;
  }

  // Deletes the object of the first slot holding p and closes the gap; a
  // pointer the list does not hold, or null, is left alone.
  void erase(T* p) noexcept {
    if (!p) return;
    for (auto it = slots_.begin(); it != slots_.end(); ++it) {
      if (*it == p) {
        deleter_(*it);
        slots_.erase(it);
        return;
      }
    }
  }

  // Deletes first to last; the room stays allocated.
  void clear() noexcept {
    if (slots_.empty()) return;
    for (T*& slot : slots_) deleter_(slot);
    slots_.clear();
  }

 private:
  std::vector<T*> slots_;
  D deleter_;
};

}  // namespace _grenwick_intern
}  // namespace grenwick
