// String values given and taken as plain text, stored escaped.
#include "sorvane/model/escape.h"
#include "sorvane/model/node.h"

namespace sorvane {
namespace _sorvane_intern {

void node::set_estring(const grenwick::u8string& value) { set_string(escape_utf8(value)); }

node* node::add_estring(std::string_view name, const grenwick::u8string& value) {
  return add_child(name, [&](node& child) { child.set_estring(value); });
}

// The default passes through the same unescaping as a stored value.
grenwick::u8string node::get_estring(const grenwick::u8string& d) const {
  if (content_.type() != type_string) return unescape_utf8(d);
  const std::string_view text = content_.string_value();
  return unescape_utf8(grenwick::u8string(text.data(), text.size()));
}

}  // namespace _sorvane_intern
}  // namespace sorvane
