// A node's value, type and flags; construction, setters, getters and the
// add operations.
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "sorvane/model/node.h"

namespace sorvane {
namespace _sorvane_intern {

// A document holds one node per value, so the node stays at its fields: the
// kind byte, the value union (no larger than a string), the parent link and
// the name. 80 bytes on a 64-bit build.
static_assert(sizeof(node) == sizeof(node_content), "a node is its content and nothing more");
static_assert(sizeof(node_content::value_t) == sizeof(grenwick::u8string), "the union is as large as a string");
static_assert(sizeof(node_content) <= 8 + 2 * sizeof(grenwick::u8string) + sizeof(node*), "no field beyond the four");

// ---- node_content ----

node_content::~node_content() { destroy_value(type()); }

void node_content::create_value(node_type_t t) {
  if ((t == type_string || t == type_nodes) && type() != t)
    throw_node_error(t == type_string ? not_string_message : not_nodes_message);
  value.integer = 0;
  if (t == type_string) new (&value.string) grenwick::u8string();
  else if (t == type_nodes) new (&value.nodes) nodes_t();
}

void node_content::destroy_value(node_type_t t) {
  if (t == type_string) {
    std::destroy_at(&string_value());
  } else if (t == type_nodes) {
    nodes_t& list = nodes();
    destroy_children();
    std::destroy_at(&list);
  }
  value.integer = 0;
}

void node_content::set_type(node_type_t t) {
  const node_type_t old = type();
  if (old == t) return;
  if (old == type_string) {
    destroy_value(type_string);
  } else if (old == type_nodes) {
    set_flags(flag_array, true);
    destroy_value(type_nodes);
  }
  kind = static_cast<unsigned char>((kind & ~type_mask) | t);
  if (t == type_string || t == type_nodes) create_value(t);
}

void node_content::set_flags(node_flag_t mask, bool clear) noexcept {
  if (clear) {
    if ((kind & mask) == mask) kind = static_cast<unsigned char>(kind & ~mask);
  } else if ((kind & mask) != mask) {
    kind = static_cast<unsigned char>(kind | mask);
  }
}

grenwick::u8string& node_content::string_value() {
  if (type() != type_string) throw_node_error(not_string_message);
  return value.string;
}

const grenwick::u8string& node_content::string_value() const {
  if (type() != type_string) throw_node_error(not_string_message);
  return value.string;
}

nodes_t& node_content::nodes() {
  if (type() != type_nodes) throw_node_error(not_nodes_message);
  return value.nodes;
}

const nodes_t& node_content::nodes() const {
  if (type() != type_nodes) throw_node_error(not_nodes_message);
  return value.nodes;
}

// ---- construction ----

node::node() {
  content_.set_flags(flag_root, false);
  content_.set_type(type_nodes);
}

node::node(node* parent) {
  if (parent == nullptr) return;
  parent->append_child(this);
  content_.parent = parent;
}

node::node(node* parent, const grenwick::u8string& name, node_type_t type) {
  if (parent == nullptr) return;
  // The name is copied before the append: once listed, nothing can fail, so
  // no list ever holds a half-built node.
  grenwick::u8string copy(name);
  parent->append_child(this);
  content_.parent = parent;
  content_.set_name(std::move(copy));
  content_.set_type(type);
}

node::~node() = default;

node* node::append_child(node* child) {
  if (content_.type() != type_nodes) content_.set_type(type_nodes);
  if (child == nullptr) return nullptr;
  nodes_t& list = content_.nodes();
  // The heap's smallest block holds three pointers: room for them from the
  // start spares the growth steps of short lists at no cost in memory.
  if (list.size() == 0) list.reserve(3);
  list.push_back(child);
  return child;
}

// ---- setters ----

void node::set_null() { content_.set_type(type_null); }

void node::set_integer(std::int64_t value, bool hex) {
  content_.set_type(type_integer);
  content_.set_flags(flag_hex, !hex);
  content_.value.integer = value;
}

void node::set_real(double value) {
  content_.set_type(type_real);
  content_.value.real = value;
}

void node::set_boolean(bool value) {
  content_.set_type(type_boolean);
  content_.value.boolean = value ? 1 : 0;
}

void node::set_string(const grenwick::u8string& value) {
  grenwick::u8string copy(value);  // before the type changes: a failed copy changes nothing
  content_.set_type(type_string);
  content_.string_value().swap(copy);
}

void node::set_string(grenwick::u8string&& value) {
  content_.set_type(type_string);
  content_.value.string = std::move(value);
}

void node::set_node() { content_.set_type(type_nodes); }

void node::set_array() {
  content_.set_type(type_nodes);
  content_.set_flags(flag_array, false);
}

// ---- getters ----

std::int64_t node::get_integer(std::int64_t d) const noexcept {
  switch (content_.type()) {
    case type_integer:
      return content_.value.integer;
    case type_real: {
      // A cast of NaN or of a value outside the range is undefined: check first.
      const double r = content_.value.real;
      constexpr double limit = 9223372036854775808.0;  // 2^63
      if (std::isnan(r) || r < -limit || r >= limit) return std::numeric_limits<std::int64_t>::min();
      return static_cast<std::int64_t>(r);
    }
    default:
      return d;
  }
}

double node::get_real(double d) const noexcept {
  switch (content_.type()) {
    case type_real:
      return content_.value.real;
    case type_integer:
      return static_cast<double>(content_.value.integer);
    default:
      return d;
  }
}

bool node::get_boolean(bool d) const noexcept {
  return content_.type() == type_boolean ? content_.value.boolean != 0 : d;
}

grenwick::u8string node::get_string(const grenwick::u8string& d) const {
  return content_.type() == type_string ? content_.string_value() : d;
}

// ---- add operations ----

node* node::add_null(const grenwick::u8string& name) {
  return new node(this, name, type_null);
}

node* node::add_integer(const grenwick::u8string& name, std::int64_t value, bool hex) {
  return add_child(name, [&](node& child) { child.set_integer(value, hex); });
}

node* node::add_real(const grenwick::u8string& name, double value) {
  return add_child(name, [&](node& child) { child.set_real(value); });
}

node* node::add_boolean(const grenwick::u8string& name, bool value) {
  return add_child(name, [&](node& child) { child.set_boolean(value); });
}

node* node::add_string(const grenwick::u8string& name, const grenwick::u8string& value) {
  return add_child(name, [&](node& child) { child.set_string(value); });
}

node* node::add_node(const grenwick::u8string& name) {
  return add_child(name, [](node& child) { child.set_node(); });
}

node* node::add_array(const grenwick::u8string& name) {
  return add_child(name, [](node& child) { child.set_array(); });
}

}  // namespace _sorvane_intern
}  // namespace sorvane
