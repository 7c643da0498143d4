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
//
// A document's nodes, and the texts and lists its readers store, live in
// the document's memory (sorvane/model/document_memory.h), which its root
// owns and frees at once; a setter's text and a list grown by an append are
// heap blocks of the node's own. A node never moves to another document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "grenwick/not_copyable.h"
#include "grenwick/ustring.h"
#include "sorvane/model/document_memory.h"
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

// The owning pointer to a root, as the readers hand it out.
using node_ptr_t = std::unique_ptr<node>;

// Stored texts (names and string values) are NUL-terminated bytes, a pointer
// and a 32-bit size. A text is either the node's own heap copy (its owned
// bit set) or lives in its document's memory, or is this empty text.
extern const char empty_text[1];

// Bits of node_content::owned.
enum owned_t : unsigned char {
  owned_name = 0x01,
  owned_string = 0x02,
  owned_list = 0x04,  // the child list is a heap block of the node's own
};

// The slots of a child list the node owns: list_room(count) at least. A list
// the node does not own (a reader made it at its exact size in document
// memory) moves to a block of its own on the first append.
inline std::size_t list_room(std::size_t count) noexcept {
  // The heap's smallest block holds three pointers: room for them from the
  // start spares the growth steps of short lists at no cost in memory.
  std::size_t room = 3;
  while (room < count) room *= 2;
  return room;
}

// The value part of a node. Only the union member of the current type lives;
// integer, real and boolean share one scalar slot, and a text or a child
// list keeps its count beside it.
class node_content {
 public:
  node_content() noexcept
      : kind(0), owned(0), name_size(0), name_data(empty_text), link{nullptr}, value{0}, value_size(0), place(0) {}
  ~node_content();
  node_content(const node_content&) = delete;
  node_content& operator=(const node_content&) = delete;

  node_type_t type() const noexcept { return static_cast<node_type_t>(kind & type_mask); }
  bool has_flag(node_flag_t flag) const noexcept { return (kind & flag) != 0; }

  // Changes the type; the same type again keeps value, children and flags.
  // Inline from one scalar type (or null) to another: a parser's every value.
  void set_type(node_type_t t) {
    const node_type_t old = type();
    if (old == t) return;
    if (old == type_string || old == type_nodes || t == type_string || t == type_nodes) return change_type(t);
    kind = static_cast<unsigned char>((kind & ~type_mask) | t);
  }
  // Sets (clear false) or clears (clear true) flag bits; the type bits stay.
  void set_flags(node_flag_t mask, bool clear) noexcept {
    if (clear) {
      if ((kind & mask) == mask) kind = static_cast<unsigned char>(kind & ~mask);
    } else if ((kind & mask) != mask) {
      kind = static_cast<unsigned char>(kind | mask);
    }
  }
  // Build or destroy the string or list in place and reset the scalar slot;
  // for type_string and type_nodes the stored type must equal type.
  void create_value(node_type_t type);
  void destroy_value(node_type_t type);

  std::string_view name() const noexcept { return {name_data, name_size}; }
  // An owned copy replaces the name; a failed copy changes nothing.
  void set_name(std::string_view text);
  // The name becomes text that outlives the node (document memory):
  // data[size] is 0.
  void refer_name(const char* data, std::uint32_t size) noexcept {
    if (owned & owned_name) release_name();
    name_data = data;
    name_size = size;
  }
  // The same for the string value of a type_string node.
  void set_string(std::string_view text);
  void refer_string(const char* data, std::uint32_t size) noexcept;

  // Type-guarded access: node_error unless the type matches.
  std::string_view string_value() const;
  // The child list's slots (value_size of them).
  node** nodes() const;

  union value_t {
    std::int64_t integer;
    double real;
    unsigned char boolean;
    const char* text;  // NUL-terminated
    node** items;
  };

  unsigned char kind;
  unsigned char owned;  // owned_t bits
  std::uint32_t name_size;
  const char* name_data;
  // A root has no parent; it keeps its document's memory here instead.
  union link_t {
    node* parent;
    document_memory* memory;
  } link;
  value_t value;
  std::uint32_t value_size;  // the text's bytes or the count of children
  // The index in the parent's list: a walk to the next sibling needs no
  // search. Kept by every change to the list.
  std::uint32_t place;

 private:
  void change_type(node_type_t t);
  void release_name() noexcept;
  void release_string() noexcept;
  // Empties the child list, first to last, each slot nulled before its node
  // dies; subtrees go the same way, walked with a loop, not recursion. Each
  // dead node's block goes back to the document, unless the document ends.
  void destroy_children(bool document_ends) noexcept;
  // A root's first step when it dies: the nodes are visited only when some
  // hold heap blocks; all else goes with the document's memory.
  void end_document() noexcept;
};

class node final : public grenwick::not_copyable {
 public:
  // A root: an empty object with flag_root, no parent, no name, and a
  // document memory of its own. Children are made by the add operations
  // (and a reader's new_unlisted) in their root's memory, and die through
  // their parent.
  node();
  // Destroys the value (every child, first to last, at any depth without
  // recursing per level) and then the name; a root last frees its
  // document's memory. Does not unlink from the parent.
  ~node();

  // A root's block is the general heap's.
  static void* operator new(std::size_t size) { return ::operator new(size); }
  static void operator delete(void* p) noexcept { ::operator delete(p); }

  // An unnamed null child of parent that no list holds yet, in memory, the
  // memory of parent's document: a reader lists the children at once when
  // their container closes (adopt_children), this one at place.
  static node* new_unlisted(node* parent, std::uint32_t place, document_memory& memory) {
    return new (memory) node(parent, unlisted_t{}, place);
  }

  // Readable state.
  unsigned char kind() const noexcept { return content_.kind; }
  node_type_t type() const noexcept { return content_.type(); }
  bool has_flag(node_flag_t flag) const noexcept { return content_.has_flag(flag); }
  bool is_array() const noexcept { return type() == type_nodes && has_flag(flag_array); }
  // NUL-terminated: name().data() is a C string.
  std::string_view name() const noexcept { return content_.name(); }
  void set_name(std::string_view name);

  // Setters: the node takes the type and the value.
  void set_null();
  void set_integer(std::int64_t value, bool hex) {
    content_.set_type(type_integer);
    content_.set_flags(flag_hex, !hex);
    content_.value.integer = value;
  }
  void set_real(double value) {
    content_.set_type(type_real);
    content_.value.real = value;
  }
  void set_boolean(bool value) {
    content_.set_type(type_boolean);
    content_.value.boolean = value ? 1 : 0;
  }
  void set_string(std::string_view value);
  void set_node();
  void set_array();

  // Getters: the value, or d for a node of another type. get_integer of a
  // real truncates toward zero; NaN or out of range gives INT64_MIN.
  std::int64_t get_integer(std::int64_t d) const noexcept;
  double get_real(double d) const noexcept;
  bool get_boolean(bool d) const noexcept;
  grenwick::u8string get_string(const grenwick::u8string& d) const;
  // A view of the stored string value for the writers: whatever holds the
  // bytes, this stays the way to read it in place (name() for the name).
  std::string_view string_text() const { return content_.string_value(); }

  // The readers' way in: texts and lists kept in the memory of the
  // document this node belongs to (its root's), never copied again.
  document_memory& memory() const noexcept;
  // A NUL-terminated name or string value (the node becomes a string) that
  // lives in the document's memory.
  void refer_name(const char* data, std::uint32_t size) noexcept { content_.refer_name(data, size); }
  void refer_string(const char* data, std::uint32_t size) noexcept {
    if (content_.type() == type_null) {  // a reader's new node: nothing to destroy
      content_.kind = static_cast<unsigned char>(content_.kind | type_string);
      content_.value.text = data;
      content_.value_size = size;
      return;
    }
    content_.set_type(type_string);
    content_.refer_string(data, size);
  }
  // The list of an empty object or array becomes a copy of count children
  // (unlisted nodes of this parent, each made for its place) in memory.
  void adopt_children(node* const* children, unsigned count, document_memory& memory);

  // Add operations: a new named child with a value, appended at the end (a
  // non-container becomes an empty object first); each returns the child.
  node* add_null(std::string_view name);
  node* add_integer(std::string_view name, std::int64_t value, bool hex);
  node* add_real(std::string_view name, double value);
  node* add_boolean(std::string_view name, bool value);
  node* add_string(std::string_view name, std::string_view value);
  node* add_node(std::string_view name);
  node* add_array(std::string_view name);

  // Navigation and lookup (null or 0 when there is nothing).
  node* first_child() const noexcept;
  node* first_sibling() const noexcept;  // this node when it has no parent
  node* next_sibling() const noexcept;
  node* parent() const noexcept { return content_.has_flag(flag_root) ? nullptr : content_.link.parent; }
  node* root() const noexcept;  // this node when it has no parent
  // Inline: a writer calls them once per child.
  unsigned size() const noexcept {
    return content_.type() == type_nodes ? content_.value_size : 0;
  }
  node* at(unsigned index) const noexcept { return index < size() ? content_.value.items[index] : nullptr; }
  node* get_child(std::string_view name) const;
  // The list behind size(): for a walker that visits every child in turn.
  node* const* children() const noexcept { return content_.value.items; }
  // The value as stored, for a walker that switched on type() already: no
  // check and no conversion.
  std::int64_t stored_integer() const noexcept { return content_.value.integer; }
  double stored_real() const noexcept { return content_.value.real; }
  bool stored_boolean() const noexcept { return content_.value.boolean != 0; }
  std::string_view stored_string() const noexcept { return {content_.value.text, content_.value_size}; }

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
  node* add_estring(std::string_view name, const grenwick::u8string& value);
  // The unescaped stored text, or the unescaped default (given escaped).
  grenwick::u8string get_estring(const grenwick::u8string& d) const;

 private:
  friend class node_content;
  // A named child of the given type appended to parent.
  node(node* parent, std::string_view name, node_type_t type);
  struct unlisted_t {};
  node(node* parent, unlisted_t, std::uint32_t place) noexcept {
    content_.link.parent = parent;
    content_.place = place;
  }
  // A child's block comes from its document's memory; the delete is only
  // for a constructor that failed.
  static void* operator new(std::size_t, document_memory& memory) { return memory.allocate_node(); }
  static void operator delete(void* p, document_memory& memory) noexcept { memory.release_node(p); }

  // Appends child (a non-container becomes an empty object first).
  void append_child(node* child);
  template <typename Setter>
  node* add_child(std::string_view name, Setter&& setter);
  // Destroys the child at place in this node's list and closes the gap.
  void erase_at(std::uint32_t place) noexcept;
  // Destroys a child and gives its block back to its document.
  static void dispose(node* child) noexcept;

  node_content content_;
};

template <typename Setter>
node* node::add_child(std::string_view name, Setter&& setter) {
  node* child = new (memory()) node(this, name, type_null);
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
  std::string_view name;
  bool operator()(const node* slot) const noexcept;
};

}  // namespace _sorvane_intern
}  // namespace sorvane
