// A node's value, type and flags; construction, setters, getters and the
// add operations.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#include "sorvane/model/node.h"
#include "sorvane/model/document_memory.h"

namespace sorvane {
namespace _sorvane_intern {

// A document holds one node per value, so the node stays at its fields: the
// kind and ownership bytes, the name (size and pointer), the parent link, the
// value (a scalar, or a pointer and its count) and the place in the parent's
// list. 40 bytes on a 64-bit build.
static_assert(sizeof(node) == sizeof(node_content), "a node is its content and nothing more");
static_assert(sizeof(node_content::value_t) == sizeof(std::int64_t), "the union is one scalar or pointer");
static_assert(sizeof(node_content) <= 16 + 3 * sizeof(void*), "no field beyond these");

// One shared NUL text for every empty name and string: it is never owned, so nothing ever frees
// it, and a copy that returns it leaves the owned bits unset.
const char empty_text[1] = {0};

namespace {

// An owned NUL-terminated copy; the empty text needs none.
const char* copy_text(std::string_view text) {
  if (text.empty()) return empty_text;
  // Sizes are kept in 32-bit fields (name_size, value_size), so a text whose size would not fit is
  // refused before any byte is taken.
  if (text.size() >= std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  char* p = static_cast<char*>(::operator new(text.size() + 1));
  std::memcpy(p, text.data(), text.size());
  p[text.size()] = 0;
  return p;
}

void free_text(const char* data) noexcept { ::operator delete(const_cast<char*>(data)); }

}  // namespace

// ---- node_content ----

node_content::~node_content() {
  // The root ends its document first, while link still holds the memory; the memory itself goes
  // last because every node block, carved text and list of the document lives in it.
  if (has_flag(flag_root)) end_document();
  destroy_value(type());
  release_name();
  if (has_flag(flag_root)) delete link.memory;  // after every node, text and list in it
}

void node_content::end_document() noexcept {
  // When no heap use was noted, no child holds anything outside document memory, so their
  // destructors are skipped and the blocks go with the memory. A value_size of 0 keeps
  // destroy_value from visiting the children again.
  if (type() != type_nodes) return;
  if (link.memory->heap_used()) destroy_children(true);
  value_size = 0;
}

void node_content::release_name() noexcept {
  // Only an owned copy is freed; clearing the bit makes a second call do nothing.
  if (owned & owned_name) free_text(name_data);
  owned = static_cast<unsigned char>(owned & ~owned_name);
}

void node_content::release_string() noexcept {
  if (owned & owned_string) free_text(value.text);
  owned = static_cast<unsigned char>(owned & ~owned_string);
}

void node_content::set_name(std::string_view text) {
  // The copy comes before the release: a copy that throws leaves the old name in place.
  const char* copy = copy_text(text);
  release_name();
  name_data = copy;
  name_size = static_cast<std::uint32_t>(text.size());
  if (copy != empty_text) owned = static_cast<unsigned char>(owned | owned_name);
}

void node_content::set_string(std::string_view text) {
  const char* copy = copy_text(text);
  release_string();
  value.text = copy;
  value_size = static_cast<std::uint32_t>(text.size());
  if (copy != empty_text) owned = static_cast<unsigned char>(owned | owned_string);
}

void node_content::refer_string(const char* data, std::uint32_t size) noexcept {
  // The text is only referred to, never owned: an owned old string is freed and its bit cleared,
  // so destroy_value will not free data.
  release_string();
  value.text = data;
  value_size = size;
}

void node_content::create_value(node_type_t t) {
  // The kind must already be t for a string or list, so change_type updates kind before it calls
  // here.
  if ((t == type_string || t == type_nodes) && type() != t)
    throw_node_error(t == type_string ? not_string_message : not_nodes_message);
  value.items = nullptr;
  value_size = 0;
  // A fresh string points at empty_text, so string_value gives an empty view, never a null
  // pointer.
  if (t == type_string) value.text = empty_text;
}

void node_content::destroy_value(node_type_t t) {
  if (t == type_string) {
    (void)string_value();
    release_string();
  } else if (t == type_nodes) {
    (void)nodes();
    destroy_children(false);
    // A list carved by adopt_children lacks owned_list and stays in document memory; only a heap
    // list is deleted.
    if (owned & owned_list) ::operator delete(value.items);
    owned = static_cast<unsigned char>(owned & ~owned_list);
  }
  value.items = nullptr;
  value_size = 0;
}

void node_content::change_type(node_type_t t) {
  const node_type_t old = type();
  if (old == type_string) {
    // The old value goes while kind still names it, since destroy_value checks that type.
    destroy_value(type_string);
  } else if (old == type_nodes) {
    set_flags(flag_array, true);
    destroy_value(type_nodes);
  }
  kind = static_cast<unsigned char>((kind & ~type_mask) | t);
  if (t == type_string || t == type_nodes) create_value(t);
}

std::string_view node_content::string_value() const {
  if (type() != type_string) throw_node_error(not_string_message);
  return {value.text, value_size};
}

node** node_content::nodes() const {
  if (type() != type_nodes) throw_node_error(not_nodes_message);
  return value.items;
}

// ---- construction ----

static_assert(sizeof(node) == document_memory::node_bytes, "the document's node blocks fit a node");
static_assert(alignof(node) <= alignof(document_memory*), "node blocks follow a pointer in their page");

node::node() {
  // A root keeps its own memory in link; flag_root tells memory() and the destructor that link
  // holds the memory and not a parent.
  content_.link.memory = new document_memory();
  content_.set_flags(flag_root, false);
  content_.set_type(type_nodes);
}

node::node(node* parent, std::string_view name, node_type_t type) {
  // The name is copied before the append (the content frees it when the
  // append fails): once listed, nothing can fail, so no list ever holds a
  // half-built node.
  set_name(name);
  parent->append_child(this);
  content_.link.parent = parent;
  content_.set_type(type);
}

node::~node() = default;

void node::dispose(node* child) noexcept {
  // The document is found through the block's page header, which the destructor does not touch;
  // the block then waits on the free list for the next allocate_node.
  document_memory& memory = document_memory::of(child);
  child->~node();
  memory.release_node(child);
}

document_memory& node::memory() const noexcept {
  return has_flag(flag_root) ? *content_.link.memory : document_memory::of(this);
}

void node::set_name(std::string_view name) {
  content_.set_name(name);
  // An empty name shares empty_text and costs no heap, so only an owned copy is noted.
  if (content_.owned & owned_name) {
    memory().note_heap_use();
    memory().note_unparsed_text();
  }
}

void node::append_child(node* child) {
  if (content_.type() != type_nodes) content_.set_type(type_nodes);
  node_content& c = content_;
  const std::uint32_t count = c.value_size;
  // A list carved in document memory can neither grow nor be freed, so the first append to it
  // copies it into a heap list even when it has room; a heap list is replaced only when full.
  if (!(c.owned & owned_list) || count == list_room(count)) {
    // value_size is 32 bits: one more child than its maximum cannot be counted.
    if (count == std::numeric_limits<std::uint32_t>::max()) throw std::length_error("child list");
    auto** items = static_cast<node**>(::operator new(list_room(std::size_t{count} + 1) * sizeof(node*)));
    if (count != 0) std::memcpy(items, c.value.items, count * sizeof(node*));
    if (c.owned & owned_list) ::operator delete(c.value.items);
    c.value.items = items;
    c.owned = static_cast<unsigned char>(c.owned | owned_list);
    memory().note_heap_use();
  }
  c.value.items[count] = child;
  c.value_size = count + 1;
  child->content_.place = count;
}

void node::adopt_children(node* const* children, unsigned count, document_memory& memory) {
  (void)content_.nodes();
  if (count == 0) return;
  // The list is carved from the given memory and not marked owned, so destroy_value never deletes
  // it; the count 0 leaves the value as it was.
  auto** items = static_cast<node**>(memory.allocate(std::size_t{count} * sizeof(node*), alignof(node*)));
  std::memcpy(items, children, std::size_t{count} * sizeof(node*));
  content_.value.items = items;
  content_.value_size = count;
}

// ---- setters ----

void node::set_null() { content_.set_type(type_null); }

void node::set_string(std::string_view value) {
  if (content_.type() == type_string) {
    content_.set_string(value);  // a failed copy changes nothing
  } else {
    // Copied before set_type, so a copy that throws leaves the old value and type.
    const char* copy = copy_text(value);  // before the type changes, as above
    content_.set_type(type_string);
    content_.value.text = copy;
    content_.value_size = static_cast<std::uint32_t>(value.size());
    if (copy != empty_text) content_.owned = static_cast<unsigned char>(content_.owned | owned_string);
  }
  if (content_.owned & owned_string) {
    memory().note_heap_use();
    memory().note_unparsed_text();
  }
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
      // The range is -2^63 to just below 2^63: -2^63 converts exactly and 2^63 does not fit. NaN
      // and values outside give INT64_MIN, not d; others truncate toward zero, so 2.7 gives 2 and
      // -2.7 gives -2.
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
      // Above 2^53 the conversion can round: 2^53 + 1 gives 2^53.
      return static_cast<double>(content_.value.integer);
    default:
      return d;
  }
}

bool node::get_boolean(bool d) const noexcept {
  // Any nonzero stored byte reads as true.
  return content_.type() == type_boolean ? content_.value.boolean != 0 : d;
}

grenwick::u8string node::get_string(const grenwick::u8string& d) const {
  if (content_.type() != type_string) return d;
  // The stored text as it is, escapes and all; get_estring is the one that unescapes.
  const std::string_view text = content_.string_value();
  return grenwick::u8string(text.data(), text.size());
}

// ---- add operations ----

node* node::add_null(std::string_view name) { return new (memory()) node(this, name, type_null); }

node* node::add_integer(std::string_view name, std::int64_t value, bool hex) {
  return add_child(name, [&](node& child) { child.set_integer(value, hex); });
}

node* node::add_real(std::string_view name, double value) {
  return add_child(name, [&](node& child) { child.set_real(value); });
}

node* node::add_boolean(std::string_view name, bool value) {
  return add_child(name, [&](node& child) { child.set_boolean(value); });
}

node* node::add_string(std::string_view name, std::string_view value) {
  return add_child(name, [&](node& child) { child.set_string(value); });
}

node* node::add_node(std::string_view name) {
  return add_child(name, [](node& child) { child.set_node(); });
}

node* node::add_array(std::string_view name) {
  return add_child(name, [](node& child) { child.set_array(); });
}

}  // namespace _sorvane_intern
}  // namespace sorvane
