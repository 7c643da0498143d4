// Reading JSON text into a node tree. The dialect: the document is exactly one
// object with nothing after its closing brace; names and string values are
// kept as written between the quotes; "$" marks a hexadecimal integer.
#pragma once

#include <string>

#include "grenwick/text.h"
#include "sorvane/model/node.h"

namespace sorvane {
namespace _sorvane_intern {

// A null path gives an empty pointer; a missing file reads as empty text and
// fails to parse. Failures throw std::logic_error with the parse error text.
node_ptr_t load_document(const char* path);
node_ptr_t load_document(const char16_t* path);

// Never empty: the new root, or std::logic_error ("JSON parsing failed at: "
// and the unparsed rest). std::bad_alloc passes unchanged.
node_ptr_t parse_document(const grenwick::text_file& text);

// The same over bytes in memory (what parse_document runs; also the entry of
// the benchmark and the fuzzers).
node_ptr_t parse_json(const char* first, const char* last);

// prefix and the bytes from stop to end, each whitespace run cut to its first
// character.
std::string format_parse_error(const char* prefix, const char* stop, const char* end);

}  // namespace _sorvane_intern
}  // namespace sorvane
