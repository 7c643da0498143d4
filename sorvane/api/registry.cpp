// The registries of document roots and handed-out buffers, and the exports
// that fill and empty them. Static construction gives two empty registries;
// static destruction (on dlclose or exit) frees every buffer, then every root.
#include <cstring>
#include <memory>

#include "grenwick/deleters.h"
#include "grenwick/obj_list.h"
#include "sorvane/api/frame.h"
#include "sorvane/api/handles.h"

namespace sorvane {
namespace api {
namespace {

using root_list_t = grenwick::_grenwick_intern::obj_list<node, grenwick::default_deleter<node>>;
using buffer_list_t = grenwick::_grenwick_intern::obj_list<unsigned char, grenwick::array_deleter<unsigned char>>;

// What sorvane_init reserves.
constexpr unsigned reserved_roots = 8;
constexpr unsigned reserved_buffers = 16;
// The largest buffer: sizes are unsigned 32-bit byte counts.
constexpr unsigned long long max_buffer_size = 0xFFFFFFFFull;

struct registries {
  root_list_t roots;
  buffer_list_t buffers;

  void empty() noexcept {
    buffers.clear();
    roots.clear();
  }
  ~registries() { empty(); }
};

registries state;

}  // namespace

sorvane_node* register_root(node_ptr_t root) {
  state.roots.push_back(root.get());
  return to_handle(root.release());
}

char* hand_out(const std::string& text, char** out) noexcept {
  // A buffer's size is a 32-bit count: a longer text cannot be handed out.
  if (text.size() >= max_buffer_size) return refuse(error_bad_alloc, static_cast<char*>(nullptr));
  unsigned char* buffer = sorvane_alloc(1, static_cast<std::uint32_t>(text.size() + 1));
  if (!buffer) return nullptr;
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = 0;
  char* result = reinterpret_cast<char*>(buffer);
  *out = result;
  return result;
}

}  // namespace api
}  // namespace sorvane

using namespace sorvane::api;

extern "C" {

int sorvane_init(void) {
  return run<clauses::allocating>(0, [] {
    state.buffers.reserve(reserved_buffers);
    state.roots.reserve(reserved_roots);
    return 1;
  });
}

void sorvane_uninit(void) { state.empty(); }

sorvane_node* sorvane_create_root(void) {
  return run<clauses::allocating>(static_cast<sorvane_node*>(nullptr),
                                  [] { return register_root(std::make_unique<node>()); });
}

void sorvane_destroy(sorvane_node* root) {
  run<clauses::plain>([&] {
    if (!root) return refuse(error_null_node, 0);
    node* n = state.roots.find(to_node(root));
    if (!n) return refuse(error_no_such_root, 0);
    state.roots.erase(n);
    return 0;
  });
}

unsigned char* sorvane_alloc(uint32_t count, uint32_t size) {
  return run<clauses::allocating>(static_cast<unsigned char*>(nullptr), [&]() -> unsigned char* {
    // Formed in 64 bits: a product past 32 bits is refused, never wrapped.
    const unsigned long long bytes = static_cast<unsigned long long>(count) * size;
    if (bytes > max_buffer_size) return refuse(error_bad_alloc, static_cast<unsigned char*>(nullptr));
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[bytes]);
    state.buffers.push_back(buffer.get());
    return buffer.release();
  });
}

void sorvane_free(void* buffer) {
  run<clauses::plain>([&] {
    if (!buffer) return refuse(error_null_node, 0);
    unsigned char* p = state.buffers.find(static_cast<unsigned char*>(buffer));
    if (!p) return refuse(error_no_such_buffer, 0);
    state.buffers.erase(p);
    return 0;
  });
}

}  // extern "C"
