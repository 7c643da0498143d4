// A fixed number of elements held in place.
#pragma once

#include <cstddef>

namespace grenwick {
namespace arrays {

template <typename T, std::size_t N>
struct array {
  T elements[N];

  T* begin() noexcept { return elements; }
  T* end() noexcept { return elements + N; }
  const T* begin() const noexcept { return elements; }
  const T* end() const noexcept { return elements + N; }
  T* data() noexcept { return elements; }
  static constexpr std::size_t size() noexcept { return N; }
  T& operator[](std::size_t i) noexcept { return elements[i]; }
  const T& operator[](std::size_t i) const noexcept { return elements[i]; }
};

}  // namespace arrays
}  // namespace grenwick
