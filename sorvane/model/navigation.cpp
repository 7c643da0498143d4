// Walking a tree, finding a child by position or name, removing nodes.
#include <algorithm>
#include <cstring>
#include <memory>

#include "sorvane/model/node.h"

namespace sorvane {
namespace _sorvane_intern {

bool search_node_by_name_t::operator()(const node* slot) const noexcept {
  return slot != nullptr && slot->name() == name;
}

node* node::first_child() const noexcept {
  return size() != 0 ? content_.value.items[0] : nullptr;
}

node* node::first_sibling() const noexcept {
  const node* up = parent();
  return up != nullptr ? up->first_child() : const_cast<node*>(this);
}

node* node::next_sibling() const noexcept {
  const node* up = parent();
  return up != nullptr ? up->at(content_.place + 1) : nullptr;
}

node* node::root() const noexcept {
  const node* n = this;
  while (const node* up = n->parent()) n = up;
  return const_cast<node*>(n);
}

node* node::get_child(std::string_view name) const {
  if (size() == 0) return nullptr;
  node* const* const first = children();
  node* const* const last = first + size();
  node* const* const found = std::find_if(first, last, search_node_by_name_t{name});
  return found != last ? *found : nullptr;
}

void node::erase_child(node* child) noexcept {
  // A search, not the child's place: a pointer this list does not hold is
  // never read.
  if (child == nullptr || size() == 0) return;
  node** const first = content_.value.items;
  node** const last = first + size();
  node** const slot = std::find(first, last, child);
  if (slot != last) erase_at(static_cast<std::uint32_t>(slot - first));
}

// In place, also in a list in document memory: it only shrinks. The places
// behind the gap move down with their nodes.
void node::erase_at(std::uint32_t place) noexcept {
  node_content& c = content_;
  dispose(c.value.items[place]);
  std::memmove(c.value.items + place, c.value.items + place + 1, (c.value_size - place - 1) * sizeof(node*));
  --c.value_size;
  for (std::uint32_t i = place; i < c.value_size; ++i) c.value.items[i]->content_.place = i;
}

void node::erase() noexcept {
  if (node* up = parent()) up->erase_at(content_.place);
}

void node_deleter::operator()(node* n) const noexcept { n->erase(); }

}  // namespace _sorvane_intern
}  // namespace sorvane
