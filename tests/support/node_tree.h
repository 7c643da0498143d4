// A compact text of a node tree for comparing whole documents in tests:
// objects {name:value,...}, arrays [value,...], integers (0x.. when hex),
// reals, true/false, "string" (stored bytes), null.
#pragma once

#include <sstream>
#include <string>

#include "sorvane/model/node.h"

namespace test_support {

inline std::string tree_text(const sorvane::_sorvane_intern::node& n) {
  using namespace sorvane::_sorvane_intern;
  std::ostringstream out;
  switch (n.type()) {
    case type_integer:
      if (n.has_flag(flag_hex)) out << "0x" << std::hex << n.get_integer(0);
      else out << n.get_integer(0);
      break;
    case type_real:
      out << n.get_real(0);
      break;
    case type_boolean:
      out << (n.get_boolean(false) ? "true" : "false");
      break;
    case type_string:
      out << '"' << n.get_string({}) << '"';
      break;
    case type_nodes: {
      const bool array = n.has_flag(flag_array);
      out << (array ? '[' : '{');
      for (unsigned i = 0; i < n.size(); ++i) {
        if (i != 0) out << ',';
        const node& child = *n.at(i);
        if (!array) out << child.name() << ':';
        out << tree_text(child);
      }
      out << (array ? ']' : '}');
      break;
    }
    default:
      out << "null";
  }
  return out.str();
}

// The nodes below n where a walk by next_sibling does not meet the children
// that at() gives, in the same order, each with its parent link and in its
// parent's document memory: "" when every list agrees.
inline std::string sibling_walk_faults(const sorvane::_sorvane_intern::node& n, const std::string& at = "") {
  std::string faults;
  unsigned i = 0;
  for (const auto* c = n.first_child(); c != nullptr; c = c->next_sibling(), ++i) {
    const std::string here = at + "/" + std::to_string(i);
    if (c != n.at(i) || c->parent() != &n || &c->memory() != &n.memory()) faults += here + " ";
    faults += sibling_walk_faults(*c, here);
  }
  if (i != n.size()) faults += at + ":count ";
  return faults;
}

}  // namespace test_support
