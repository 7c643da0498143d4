// Deleters of owning lists: each empties its slot before the object dies, so
// code running during the destruction sees null there, never a half-dead object.
#pragma once

namespace grenwick {

template <typename T>
struct default_deleter {
  void operator()(T*& slot) const noexcept {
    T* object = slot;
    slot = nullptr;
    delete object;
  }
};

template <typename T>
struct array_deleter {
  void operator()(T*& slot) const noexcept {
    T* object = slot;
    slot = nullptr;
    delete[] object;
  }
};

}  // namespace grenwick
