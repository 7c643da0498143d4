// The shape shared by the text and the binary load and save exports, for
// the three forms of a file name: narrow (passed on), UTF-16 (passed on) and
// UTF-8 (cut like every C text, then converted to UTF-16).
#pragma once

#include <string>
#include <utility>

#include "grenwick/conversion.h"
#include "sorvane/api/frame.h"
#include "sorvane/api/handles.h"

namespace sorvane {
namespace api {

inline std::u16string utf16_name(const char* utf8) {
  return utf8_to_wstring(std::string(utf8, bounded_strlen(utf8, max_c_text)));
}

// A reader or writer of UTF-16 paths made to take UTF-8 ones; the conversion
// runs inside the export's frame.
template <typename Reader>
auto read_utf8(Reader reader) {
  return [reader](const char* path) { return reader(utf16_name(path).c_str()); };
}
template <typename Writer>
auto write_utf8(Writer writer) {
  return [writer](const node* n, const char* path) { return writer(n, utf16_name(path).c_str()); };
}

// reader(path) gives the new root or an empty pointer; the root is registered.
template <clauses Set, typename Path, typename Reader>
sorvane_node* load_file(const Path* path, Reader&& reader) noexcept {
  sorvane_node* const no_node = nullptr;
  return run<Set>(no_node, [&] {
    if (!path) return refuse(error_bad_parameter, no_node);
    node_ptr_t root = reader(path);
    if (!root) return refuse(error_load, no_node);
    return register_root(std::move(root));
  });
}

// writer(node, path) answers whether the file was written; a failed save
// leaves what was there and reports error_unknown.
template <typename Path, typename Writer>
void save_file(const sorvane_node* h, const Path* path, Writer&& writer) noexcept {
  run<clauses::plain>([&] {
    if (!h) return refuse(error_null_node, 0);
    if (!path) return refuse(error_bad_parameter, 0);
    return writer(to_node(h), path) ? 0 : refuse(error_unknown, 0);
  });
}

}  // namespace api
}  // namespace sorvane
