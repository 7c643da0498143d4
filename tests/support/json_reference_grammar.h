// The JSON dialect's grammar written in the parser framework, rule for rule,
// as a judge for the hand-written parser: both must accept the same texts,
// build the same trees and fail with the same error text. Tests only.
#pragma once

#include <string>

#include "sorvane/model/node.h"

namespace test_support {

struct reference_result {
  sorvane::_sorvane_intern::node_ptr_t root;  // null on failure
  std::string error;                          // the error text on failure
};

// Deep input runs on a thread of its own with a large stack: the framework
// recurses per nesting level.
reference_result reference_parse(const std::string& text);

// Every byte of a tree: kind byte, name, value (reals by their bits), children
// in order. Equal texts mean equal trees. Walks without recursion.
std::string exact_tree_text(const sorvane::_sorvane_intern::node& root);

// The one check of the text parser, shared by the tests and the fuzzer: the
// hand-written parser and the grammar agree in verdict, tree and error text,
// and a document written compact and indented reads back as the same tree.
// Empty when all holds, else what went wrong.
std::string check_text_parse(const std::string& text);

}  // namespace test_support
