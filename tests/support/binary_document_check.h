// The one check of the binary reader, shared by the hostile-file tests and
// the fuzzer: any bytes give a tree or nothing, and a tree that was read is
// written again and reads back.
#pragma once

#include <cstddef>
#include <string>

#include "sorvane/formats/binary_document.h"

namespace test_support {

// Empty when all holds, else what went wrong.
inline std::string check_binary_read(const char* data, std::size_t size) {
  using namespace sorvane::_sorvane_intern;
  const node_ptr_t root = read_binary_document(data, size);
  if (!root) return {};
  const std::string written = write_binary_document(root.get());
  if (written.empty()) return "the writer refuses a tree the reader built";
  if (!read_binary_document(written.data(), written.size())) return "written bytes do not read back";
  return {};
}

}  // namespace test_support
