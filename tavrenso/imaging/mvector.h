// A growable array whose elements enter and move only by move assignment.
// Capacity starts at 9 (or the first insertion's size), grows by a third
// and shrinks when fewer than two thirds are used, never below 9.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <utility>

#include "tavrenso/system/com.h"

namespace tavrenso {

// Bidirectional iterator over a plain pointer. Equality compares addresses, and there is no
// arithmetic, so iterators only step by one.
template <class T>
class mvector_iterator_t {
 public:
  using iterator_category = std::bidirectional_iterator_tag;
  using value_type = T;
  using difference_type = std::int32_t;
  using pointer = T*;
  using reference = T&;

  mvector_iterator_t() noexcept = default;
  explicit mvector_iterator_t(T* p) noexcept : ptr_(p) {}

  T* get() const noexcept { return ptr_; }
  T& operator*() const noexcept { return *ptr_; }
  T* operator->() const noexcept { return ptr_; }
  mvector_iterator_t& operator++() noexcept {
    ++ptr_;
    return *this;
  }
  mvector_iterator_t operator++(int) noexcept {
    mvector_iterator_t old(*this);
    ++ptr_;
    return old;
  }
  mvector_iterator_t& operator--() noexcept {
    --ptr_;
    return *this;
  }
  mvector_iterator_t operator--(int) noexcept {
    mvector_iterator_t old(*this);
    --ptr_;
    return old;
  }
  friend bool operator==(const mvector_iterator_t& a, const mvector_iterator_t& b) noexcept {
    return a.ptr_ == b.ptr_;
  }
  friend bool operator!=(const mvector_iterator_t& a, const mvector_iterator_t& b) noexcept {
    return a.ptr_ != b.ptr_;
  }

 private:
  T* ptr_ = nullptr;
};

// Read-only counterpart; its converting constructor lets a mutable iterator be passed where a
// const one is expected.
template <class T>
class mvector_const_iterator_t {
 public:
  using iterator_category = std::bidirectional_iterator_tag;
  using value_type = const T;
  using difference_type = std::int32_t;
  using pointer = const T*;
  using reference = const T&;

  mvector_const_iterator_t() noexcept = default;
  explicit mvector_const_iterator_t(const T* p) noexcept : ptr_(p) {}
  mvector_const_iterator_t(const mvector_iterator_t<T>& it) noexcept : ptr_(it.get()) {}

  const T* get() const noexcept { return ptr_; }
  const T& operator*() const noexcept { return *ptr_; }
  const T* operator->() const noexcept { return ptr_; }
  mvector_const_iterator_t& operator++() noexcept {
    ++ptr_;
    return *this;
  }
  mvector_const_iterator_t operator++(int) noexcept {
    mvector_const_iterator_t old(*this);
    ++ptr_;
    return old;
  }
  mvector_const_iterator_t& operator--() noexcept {
    --ptr_;
    return *this;
  }
  mvector_const_iterator_t operator--(int) noexcept {
    mvector_const_iterator_t old(*this);
    --ptr_;
    return old;
  }
  friend bool operator==(const mvector_const_iterator_t& a, const mvector_const_iterator_t& b) noexcept {
    return a.ptr_ == b.ptr_;
  }
  friend bool operator!=(const mvector_const_iterator_t& a, const mvector_const_iterator_t& b) noexcept {
    return a.ptr_ != b.ptr_;
  }

 private:
  const T* ptr_ = nullptr;
};

template <class T>
class mvector : public not_copyable {
 public:
  using iterator = mvector_iterator_t<T>;
  using const_iterator = mvector_const_iterator_t<T>;

  // Frees raw storage only; the elements are destroyed (or relocated) before.
  struct mvector_deleter {
    // Pairs with the ::operator new in _Allocate, so no destructors run here.
    void operator()(T* p) const noexcept { ::operator delete(static_cast<void*>(p)); }
  };

  mvector() noexcept = default;
  // Erasing everything brings count to 0, which also frees the storage.
  ~mvector() { erase(begin(), end()); }

  // Moves the n elements at first, in order, into the array before position.
  void insert(T* position, T* first, std::uint32_t n);
  // The element is moved from and is left in its moved-from state.
  void insert(iterator position, T& element) { insert(position.get(), &element, 1); }
  // Removes [first, last).
  void erase(iterator first, iterator last);

  std::uint32_t count() const noexcept { return count_; }
  std::uint32_t capacity() const noexcept { return capacity_; }

  // No bounds check: callers compare the index with count() first.
  T& operator[](std::uint32_t index) noexcept { return items_[index]; }
  const T& operator[](std::uint32_t index) const noexcept { return items_[index]; }

  // An empty array has a null items_, so begin and end are both null and erase treats the range as
  // empty.
  iterator begin() noexcept { return iterator(items_); }
  iterator end() noexcept { return iterator(items_ + count_); }
  const_iterator begin() const noexcept { return const_iterator(items_); }
  const_iterator end() const noexcept { return const_iterator(items_ + count_); }

 private:
  using storage_t = std::unique_ptr<T, mvector_deleter>;

  static constexpr std::uint32_t min_capacity = 9;

  // Returns raw, unconstructed storage; the unique_ptr frees it if a move throws before release().
  static storage_t _Allocate(std::uint32_t capacity) {
    return storage_t(static_cast<T*>(::operator new(sizeof(T) * std::size_t(capacity))));
  }
  // Raw slot: an empty element first, then the move.
  static void _MoveToRaw(T* slot, T& source) {
    ::new (static_cast<void*>(slot)) T();
    *slot = std::move(source);
  }
  // Each range operation walks the source ascending and returns the
  // destination after the last slot written.
  static T* _MoveRangeToRaw(T* first, T* last, T* dest) {
    // An empty or null range writes nothing and returns dest unchanged.
    if (first == last || !first || !dest) return dest;
    for (; first != last; ++first, ++dest) _MoveToRaw(dest, *first);
    return dest;
  }
  static T* _Relocate(T* first, T* last, T* dest) {
    if (first == last || !first || !dest) return dest;
    for (; first != last; ++first, ++dest) {
      _MoveToRaw(dest, *first);
      // Each source is destroyed right after its move, so the old block ends with no live objects
      // and can be freed raw.
      first->~T();
    }
    return dest;
  }
  static T* _MoveRangeOver(T* first, T* last, T* dest) {
    if (first == last || !first || !dest) return dest;
    // The destination slots already hold live elements, so plain assignment is used.
    for (; first != last; ++first, ++dest) *dest = std::move(*first);
    return dest;
  }

  // items_ is null exactly while count_ is 0: the first insert allocates and the erase that
  // empties the array frees. While the array is non-empty, capacity_ is at least 9.
  T* items_ = nullptr;
  std::uint32_t capacity_ = 0;
  std::uint32_t count_ = 0;
};

template <class T>
void mvector<T>::insert(T* position, T* first, std::uint32_t n) {
  if (n == 0 || !first) return;

  // On an empty array position is ignored and capacity is max(n, 9); for example, n = 3 gives 9
  // and n = 20 gives 20.
  if (count_ == 0) {
    const std::uint32_t capacity = n > min_capacity ? n : min_capacity;
    storage_t storage = _Allocate(capacity);
    _MoveRangeToRaw(first, first + n, storage.get());
    items_ = storage.release();
    capacity_ = capacity;
    count_ = n;
    return;
  }

  // A null position on a non-empty array makes the call do nothing.
  if (!position) return;

  // Uses 64 bits so that count_ + n cannot wrap.
  const std::uint64_t needed = std::uint64_t(count_) + n;
  if (needed <= capacity_) {
    T* const end_ptr = items_ + count_;
    if (position == end_ptr) {
      _MoveRangeToRaw(first, first + n, end_ptr);
    } else {
      // m counts the elements from position to the old end.
      const std::uint32_t m = std::uint32_t(end_ptr - position);
      // Shift the tail up by n, last element first; the moves that land past
      // the old end go into raw slots.
      for (T* src = end_ptr; src != position;) {
        --src;
        T* dest = src + n;
        if (dest >= end_ptr)
          _MoveToRaw(dest, *src);
        else
          *dest = std::move(*src);
      }
      // r is how many new elements land in slots past the old end, which are still raw after the
      // shift. Example: with 4 elements and 3 inserted at index 3, m = 1 and r = 2. Element 3
      // moves raw to slot 6, the first new element is assigned to slot 3, and the other two are
      // built raw in slots 4 and 5.
      const std::uint32_t r = n > m ? n - m : 0;
      T* next = _MoveRangeOver(first, first + (n - r), position);
      if (r) _MoveRangeToRaw(first + (n - r), first + n, next);
    }
    count_ += n;
    return;
  }

  std::uint64_t capacity = capacity_;
  do {
    // Grows by a third until the needed size fits; for example, 9 full plus 1 gives 12, and the
    // next growth gives 16. Capacity is at least 9 here, so each step really grows.
    capacity = (capacity / 3) * 4;
  } while (capacity < needed);
  if (capacity > UINT32_MAX) throw std::bad_alloc();
  storage_t storage = _Allocate(std::uint32_t(capacity));
  // Builds the new block in order: the elements before position, then the new ones, then the rest,
  // each relocated out of the old block.
  T* dest = _Relocate(items_, position, storage.get());
  dest = _MoveRangeToRaw(first, first + n, dest);
  _Relocate(position, items_ + count_, dest);
  mvector_deleter()(items_);
  items_ = storage.release();
  capacity_ = std::uint32_t(capacity);
  count_ += n;
}

template <class T>
void mvector<T>::erase(iterator first_it, iterator last_it) {
  T* first = first_it.get();
  T* last = last_it.get();
  if (count_ == 0 || !first || first == last) return;

  // Example: with 6 elements, erasing [1, 3) gives k = 2. Elements 3 to 5 are assigned to slots 1
  // to 3, slots 4 and 5 are destroyed, and count becomes 4.
  const std::uint32_t k = std::uint32_t(last - first);
  T* const end_ptr = items_ + count_;
  _MoveRangeOver(last, end_ptr, first);
  for (T* p = end_ptr - k; p != end_ptr; ++p) p->~T();
  count_ -= k;

  if (count_ == 0) {
    mvector_deleter()(items_);
    items_ = nullptr;
    capacity_ = 0;
    return;
  }

  // Shrinks to two thirds of capacity, but never below 9, once fewer elements than that are used.
  // Example: capacity 16 with 9 left gives t = 10 and a shrink to 10. Capacity 9 with 5 left gives
  // a target of 9, which is not below capacity, so nothing changes.
  const std::uint32_t t = (capacity_ / 3) * 2;
  if (count_ >= t) return;
  const std::uint32_t target = t > min_capacity ? t : min_capacity;
  if (target >= capacity_) return;
  storage_t storage = _Allocate(target);
  _Relocate(items_, items_ + count_, storage.get());
  mvector_deleter()(items_);
  items_ = storage.release();
  capacity_ = target;
}

}  // namespace tavrenso
