// Loading and saving the binary document format.
#include "sorvane/api/file_calls.h"
#include "sorvane/formats/binary_document.h"

using namespace sorvane::api;
using sorvane::_sorvane_intern::load_binary_document;
using sorvane::_sorvane_intern::save_binary_document;

namespace {

// These are generic lambdas over the path's character type, so one reader and one writer serve
// both narrow and UTF-16 file names.
auto read_binary = [](const auto* path) { return load_binary_document(path); };
auto write_binary = [](const auto* n, const auto* path) { return save_binary_document(n, path); };

}  // namespace

extern "C" {

// Narrow and UTF-16 names are passed unchanged to the binary loader.
sorvane_node* sorvane_load_bin(const char* path) { return load_file<clauses::allocating>(path, read_binary); }

sorvane_node* sorvane_wload_bin(const char16_t* path) { return load_file<clauses::allocating>(path, read_binary); }

// The UTF-8 name is converted to UTF-16 inside load_file's frame, so a throw during conversion
// becomes a stored code.
sorvane_node* sorvane_load_bin_2(const char* path) {
  return load_file<clauses::allocating>(path, read_utf8(read_binary));
}

// A failed save stores error_unknown and leaves any existing file as it was.
void sorvane_save_bin(const sorvane_node* node, const char* path) { save_file(node, path, write_binary); }

void sorvane_wsave_bin(const sorvane_node* node, const char16_t* path) { save_file(node, path, write_binary); }

void sorvane_save_bin_2(const sorvane_node* node, const char* path) {
  save_file(node, path, write_utf8(write_binary));
}

}  // extern "C"
