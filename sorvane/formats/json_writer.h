// Writing a node tree as JSON text, indented (one member per line) or compact.
#pragma once

#include <string>

#include "grenwick/encoding.h"
#include "grenwick/text_writer.h"
#include "sorvane/model/node.h"

namespace sorvane {
namespace _sorvane_intern {

// Appends n and its subtree to out. -1 for a null node, a tree nested deeper
// than max_nesting_depth or a name or string holding an escape the reader
// refuses (escape_rule.h; nothing is appended then), else 0.
int write_node(std::string& out, const node* n, bool compact, unsigned level);
// The same into a buffered output; after -1 part of the text may have been
// handed on already.
int write_node(grenwick::text_output& out, const node* n, bool compact, unsigned level);

// Writes the tree behind the encoding's byte-order mark. False, with an
// existing file left as it was, when n or path is null, write_node refuses
// the tree or the file cannot be written completely.
bool save_document(const node* n, const char* path, bool compact, grenwick::encoding_t encoding);
bool save_document(const node* n, const char16_t* path, bool compact, grenwick::encoding_t encoding);

}  // namespace _sorvane_intern
}  // namespace sorvane
