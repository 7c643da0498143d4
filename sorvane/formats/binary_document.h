// The binary document format: an 8-byte header, then one record per node in
// depth-first order (a 64-bit descriptor, the name unless the node is a root
// or an array element, the value). Integers are little-endian.
#pragma once

#include <cstddef>
#include <string>

#include "sorvane/model/node.h"

namespace sorvane {
namespace _sorvane_intern {

// Writes beside the target and renames, so a failure leaves an existing file
// as it was. False when path is null, the tree is too deep or the file cannot
// be written completely. A null n writes the header alone.
bool save_binary_document(const node* n, const char* path);
bool save_binary_document(const node* n, const char16_t* path);

// The new root, or null for a missing file, a wrong header, a short file, a
// length that exceeds the file or nesting deeper than max_nesting_depth.
node_ptr_t load_binary_document(const char* path);
node_ptr_t load_binary_document(const char16_t* path);

// The same over bytes in memory.
std::string write_binary_document(const node* n);  // empty when too deep
node_ptr_t read_binary_document(const char* data, std::size_t size);

}  // namespace _sorvane_intern
}  // namespace sorvane
