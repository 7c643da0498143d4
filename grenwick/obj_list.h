// A list that owns the objects its pointers point to, in append order, with
// an index beside it: finding or erasing any one costs the same at any place
// in the list (on average), so emptying it in any order stays linear.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "grenwick/deleters.h"
#include "grenwick/not_copyable.h"

namespace grenwick {
namespace _grenwick_intern {

template <typename T, typename D>
class obj_list : public not_copyable {
 public:
  obj_list() = default;
  ~obj_list() { clear(); }

  // Room for n objects; a request beyond the vector's limit throws
  // std::length_error.
  void reserve(unsigned n) {
    slots_.reserve(n);
    index_.reserve(n);
  }

  // Null is ignored; p must not be in the list already. When growing fails
  // the list neither holds nor owns p.
  void push_back(T* p) {
    if (!p) return;
    slots_.push_back(p);
    try {
      index_.emplace(p, slots_.size() - 1);
    } catch (...) {
      slots_.pop_back();
      throw;
    }
  }

  // The objects held.
  unsigned size() const noexcept { return static_cast<unsigned>(index_.size()); }

  // The slots in append order: an erased object leaves a null slot behind
  // until the list closes its gaps.
  typename std::vector<T*>::const_iterator begin() const noexcept { return slots_.begin(); }
  typename std::vector<T*>::const_iterator end() const noexcept { return slots_.end(); }

  T* find(const T* p) const noexcept {
    const auto found = index_.find(p);
    return found != index_.end() ? slots_[found->second] : nullptr;
  }

  // Deletes the object p points to when the list holds it; a pointer it does
  // not hold, or null, is left alone.
  void erase(T* p) noexcept {
    const auto found = index_.find(p);
    if (found == index_.end()) return;
    const std::size_t at = found->second;
    index_.erase(found);
    deleter_(slots_[at]);
    ++gaps_;
    while (!slots_.empty() && slots_.back() == nullptr) {
      slots_.pop_back();
      --gaps_;
    }
    if (gaps_ * 2 > slots_.size()) close_gaps();
  }

  // Deletes first to last; the room stays allocated.
  void clear() noexcept {
    for (T*& slot : slots_)
      if (slot) deleter_(slot);
    slots_.clear();
    index_.clear();
    gaps_ = 0;
  }

 private:
  // Once the gaps are more than half the slots: each move is paid for by an
  // erase before it.
  void close_gaps() noexcept {
    std::size_t to = 0;
    for (T* p : slots_) {
      if (!p) continue;
      index_.find(p)->second = to;
      slots_[to++] = p;
    }
    slots_.resize(to);
    gaps_ = 0;
  }

  std::vector<T*> slots_;
  std::unordered_map<const T*, std::size_t> index_;  // object to slot
  std::size_t gaps_ = 0;  // null slots
  D deleter_;
};

}  // namespace _grenwick_intern
}  // namespace grenwick
