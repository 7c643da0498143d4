// A readable text of a small tree that shows each value's kind, for the
// expectations of the format tests (node_tree.h shows 12 and 12.0 alike):
// {name=value,...}, [value,...], i:12, x:-1f (hexadecimal), r:<shortest
// round-trip text>, true/false, s:<stored bytes>, null.
#pragma once

#include <charconv>
#include <string>

#include "sorvane/model/node.h"

namespace test_support {

inline std::string typed_tree_text(const sorvane::_sorvane_intern::node& n) {
  using namespace sorvane::_sorvane_intern;
  switch (n.type()) {
    case type_integer: {
      const std::int64_t v = n.get_integer(0);
      if (!n.has_flag(flag_hex)) return "i:" + std::to_string(v);
      char b[24];
      const auto r = std::to_chars(b, b + sizeof b, v, 16);
      return "x:" + std::string(b, r.ptr);
    }
    case type_real: {
      char b[32];
      const auto r = std::to_chars(b, b + sizeof b, n.get_real(0));
      return "r:" + std::string(b, r.ptr);
    }
    case type_boolean: return n.get_boolean(false) ? "true" : "false";
    case type_string: return "s:" + n.get_string({});
    case type_nodes: {
      const bool array = n.has_flag(flag_array);
      std::string out(1, array ? '[' : '{');
      for (unsigned i = 0; i < n.size(); ++i) {
        if (i) out += ',';
        if (!array) (out += n.at(i)->name()) += "=";
        out += typed_tree_text(*n.at(i));
      }
      return out + (array ? ']' : '}');
    }
    default: return "null";
  }
}

}  // namespace test_support
