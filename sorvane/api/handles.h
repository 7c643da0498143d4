// The caller's opaque handles are the model's node pointers.
#pragma once

#include "sorvane/api/sorvane.h"
#include "sorvane/model/node.h"

namespace sorvane {
namespace api {

using _sorvane_intern::node;
using _sorvane_intern::node_ptr_t;

inline node* to_node(sorvane_node* h) noexcept { return reinterpret_cast<node*>(h); }
inline const node* to_node(const sorvane_node* h) noexcept { return reinterpret_cast<const node*>(h); }
inline sorvane_node* to_handle(node* n) noexcept { return reinterpret_cast<sorvane_node*>(n); }
inline const sorvane_node* to_handle(const node* n) noexcept { return reinterpret_cast<const sorvane_node*>(n); }

// Registers a new root (sorvane/api/registry.cpp) and gives its handle; when
// the registry cannot grow the root is deleted and bad_alloc passes on.
sorvane_node* register_root(node_ptr_t root);

}  // namespace api
}  // namespace sorvane
