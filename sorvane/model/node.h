// A JSON document in memory: a tree of nodes, each holding one value (null,
// integer, real, boolean, string, or a child list that makes it an object or
// an array), its parent and its member name.
//
// Texts are stored byte for byte as set: names and string values normally
// hold escaped JSON text. Only set_estring/add_estring/get_estring convert
// (sorvane/model/escape.h).
//
// Getters answer the caller's default for a node of another type; navigation
// and lookup answer null or 0 and never throw for a missing node. Only lack of
// memory throws in ordinary use. One thread per tree at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "grenwick/deleters.h"
#include "grenwick/not_copyable.h"
#include "grenwick/obj_list.h"
#include "grenwick/ustring.h"
#include "sorvane/model/node_error.h"

namespace sorvane {
namespace _sorvane_intern {

// Texts are byte strings of plain char, signed as on the platforms whose
// documents and callers this library serves.
static_assert(std::is_signed<char>::value, "char must be signed (no -funsigned-char)");

// The low four bits of a node's kind byte. Values 6 to 15 are never stored.
enum node_type_t : unsigned char {
  type_null = 0,  // the type of every new child
  type_integer = 1,
  type_real = 2,
  type_boolean = 3,
  type_string = 4,
  type_nodes = 5,  // an object, or an array with flag_array
};

// Bits of the high four bits of the kind byte.
enum node_flag_t : unsigned char {
  flag_root = 0x10,   // made by the root constructor; never cleared
  flag_array = 0x20,  // a type_nodes node that is an array; cleared when the type leaves type_nodes
  flag_hex = 0x80,    // set only by set_integer; means hexadecimal only while the type is type_integer
};

constexpr unsigned char type_mask = 0x0f;

class node;
namespace node_pool {
class batch;
}

// A node's children in append order; the list owns them.
using nodes_t = grenwick::_grenwick_intern::obj_list<node, grenwick::default_deleter<node>>;

// The owning pointer to a root, as the readers hand it out.
using node_ptr_t = std::unique_ptr<node>;

// The value part of a node. Only the union member of the current type lives;
// integer, real and boolean share one scalar slot.
class node_content {
 public:
  node_content() noexcept : kind(0), parent(nullptr) {}
  ~node_content();

  node_type_t type() const noexcept { return static_cast<node_type_t>(kind & type_mask); }
  bool has_flag(node_flag_t flag) const noexcept { return (kind & flag) != 0; }

  // Changes the type; the same type again keeps value, children and flags.
  void set_type(node_type_t type);
  // Sets (clear false) or clears (clear true) flag bits; the type bits stay.
  void set_flags(node_flag_t mask, bool clear) noexcept;
  // Build or destroy the string or list in place and reset the scalar slot;
  // for type_string and type_nodes the stored type must equal type.
  void create_value(node_type_t type);
  void destroy_value(node_type_t type);
  void set_name(grenwick::u8string new_name) noexcept { name = std::move(new_name); }

  // Type-guarded access: node_error unless the type matches.
  grenwick::u8string& string_value();
  const grenwick::u8string& string_value() const;
  nodes_t& nodes();
  const nodes_t& nodes() const;

  union value_t {
    value_t() noexcept : integer(0) {}
    ~value_t() {}
    std::int64_t integer;
    double real;
    unsigned char boolean;
    grenwick::u8string string;
    nodes_t nodes;
  };

  unsigned char kind;
  value_t value;
  node* parent;
  grenwick::u8string name;

 private:
  // Empties the child list, first to last, each slot nulled before its node
  // dies; subtrees go the same way, walked with a loop, not recursion.
  void destroy_children() noexcept;
};

class node final : public grenwick::not_copyable {
 public:
  // An empty object with flag_root, no parent, no name.
  node();
  // An unnamed null child appended to parent (when not null).
  explicit node(node* parent);
  // A named child of the given type appended to parent; with a null parent
  // a parentless, unnamed null node.
  node(node* parent, const grenwick::u8string& name, node_type_t type);
  // Destroys the value (every child, first to last, at any depth without
  // recursing per level) and then the name. Does not unlink from the parent.
  ~node();

  // Nodes live in the node pool (sorvane/model/node_pool.h).
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;
  // new (batch) node(...): a block from the batch, one lock per batch.
  static void* operator new(std::size_t size, node_pool::batch& from);
  static void operator delete(void* p, node_pool::batch& from) noexcept;

  // Readable state.
  unsigned char kind() const noexcept { return content_.kind; }
  node_type_t type() const noexcept { return content_.type(); }
  bool has_flag(node_flag_t flag) const noexcept { return content_.has_flag(flag); }
  const grenwick::u8string& name() const noexcept { return content_.name; }
  void set_name(grenwick::u8string name) { content_.set_name(std::move(name)); }

  // Appends an existing node (a non-container becomes an empty object first);
  // null is not listed and gives null. Does not set the child's parent link.
  node* append_child(node* child);

  // Setters: the node takes the type and the value.
  void set_null();
  void set_integer(std::int64_t value, bool hex);
  void set_real(double value);
  void set_boolean(bool value);
  void set_string(const grenwick::u8string& value);
  void set_string(grenwick::u8string&& value);  // takes the text over, no copy
  void set_node();
  void set_array();

  // Getters: the value, or d for a node of another type. get_integer of a
  // real truncates toward zero; NaN or out of range gives INT64_MIN.
  std::int64_t get_integer(std::int64_t d) const noexcept;
  double get_real(double d) const noexcept;
  bool get_boolean(bool d) const noexcept;
  grenwick::u8string get_string(const grenwick::u8string& d) const;
  // The stored text itself, for a writer (no copy); node_error unless the
  // node is a string.
  const grenwick::u8string& stored_string() const { return content_.string_value(); }
  // Views of the stored name and string value for the writers: whatever
  // holds the bytes, these stay the way to read them in place.
  std::string_view name_text() const noexcept { return content_.name; }
  std::string_view string_text() const { return content_.string_value(); }

  // Add operations: a new named child with a value, appended at the end (a
  // non-container becomes an empty object first); each returns the child.
  node* add_null(const grenwick::u8string& name);
  node* add_integer(const grenwick::u8string& name, std::int64_t value, bool hex);
  node* add_real(const grenwick::u8string& name, double value);
  node* add_boolean(const grenwick::u8string& name, bool value);
  node* add_string(const grenwick::u8string& name, const grenwick::u8string& value);
  node* add_node(const grenwick::u8string& name);
  node* add_array(const grenwick::u8string& name);

  // Navigation and lookup (null or 0 when there is nothing).
  node* first_child() const noexcept;
  node* first_sibling() const noexcept;  // this node when it has no parent
  node* next_sibling() const noexcept;
  node* parent() const noexcept { return content_.parent; }
  node* root() const noexcept;  // this node when it has no parent
  // Inline: a writer calls them once per child.
  unsigned size() const noexcept {
    return content_.type() == type_nodes ? content_.value.nodes.size() : 0;
  }
  node* at(unsigned index) const noexcept { return index < size() ? content_.value.nodes[index] : nullptr; }
  node* get_child(const grenwick::u8string& name) const;

  // Removal: destroys the child (when in this node's list) with its subtree.
  void erase_child(node* child) noexcept;
  // Removes and destroys this node through its parent; a parentless node
  // stays untouched.
  void erase() noexcept;

  // Walks a slash-separated path from this node (sorvane/model/path.cpp);
  // in create mode adds what is missing. Null when a step finds nothing.
  node* resolve_path(const char* path, bool create);

  // Escaped string values: plain UTF-8 in and out, escaped in the node.
  void set_estring(const grenwick::u8string& value);
  node* add_estring(const grenwick::u8string& name, const grenwick::u8string& value);
  // The unescaped stored text, or the unescaped default (given escaped).
  grenwick::u8string get_estring(const grenwick::u8string& d) const;

 private:
  friend class node_content;
  template <typename Setter>
  node* add_child(const grenwick::u8string& name, Setter&& setter);

  node_content content_;
};

template <typename Setter>
node* node::add_child(const grenwick::u8string& name, Setter&& setter) {
  node* child = new node(this, name, type_null);
  try {
    setter(*child);
  } catch (...) {
    erase_child(child);  // no list keeps a half-made child
    throw;
  }
  return child;
}

// Removes and destroys a node through its parent; a parentless node is left
// alone (neither removed nor destroyed).
struct node_deleter {
  void operator()(node* n) const noexcept;
};

// Lookup by name: same length, same bytes; a null slot never matches.
struct search_node_by_name_t {
  grenwick::u8string name;
  bool operator()(const node* slot) const noexcept;
};

}  // namespace _sorvane_intern
}  // namespace sorvane
