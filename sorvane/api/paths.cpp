// The path functions. The path is handed to the resolver whole (no length
// cut); only a create flag of exactly 1 lets it add nodes.
#include "sorvane/api/frame.h"
#include "sorvane/api/handles.h"

using namespace sorvane::api;

namespace {

sorvane_node* const no_node = nullptr;

// missing: the code for a path that names no node (0 for the try functions).
sorvane_node* resolve(const sorvane_node* h, const char* path, bool create, int missing) {
  return run<clauses::plain>(no_node, [&] {
    if (!h) return refuse(error_null_node, no_node);
    if (!path) return refuse(error_bad_parameter, no_node);
    // Only the plain exports, which hold a writable handle, pass create.
    node* found = const_cast<node*>(to_node(h))->resolve_path(path, create);
    return found ? to_handle(found) : refuse(missing, no_node);
  });
}

}  // namespace

extern "C" {

const sorvane_node* sorvane_const_node_xpath(const sorvane_node* node, const char* path) {
  return resolve(node, path, false, error_path);
}

sorvane_node* sorvane_node_xpath(sorvane_node* node, const char* path, int create) {
  return resolve(node, path, create == 1, error_path);
}

const sorvane_node* sorvane_const_node_try_xpath(const sorvane_node* node, const char* path) {
  return resolve(node, path, false, error_none);
}

sorvane_node* sorvane_node_try_xpath(sorvane_node* node, const char* path, int create) {
  return resolve(node, path, create == 1, error_none);
}

}  // extern "C"
