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
  return content_.type() == type_nodes ? content_.value.nodes[0] : nullptr;
}

node* node::first_sibling() const noexcept {
  const node* up = parent();
  return up != nullptr ? up->first_child() : const_cast<node*>(this);
}

node* node::next_sibling() const noexcept {
  const node* up = parent();
  if (up == nullptr || up->type() != type_nodes) return nullptr;
  const child_list& siblings = up->content_.value.nodes;
  auto found = std::find(siblings.begin(), siblings.end(), this);
  return found != siblings.end() && ++found != siblings.end() ? *found : nullptr;
}

node* node::root() const noexcept {
  const node* n = this;
  while (const node* up = n->parent()) n = up;
  return const_cast<node*>(n);
}

node* node::get_child(std::string_view name) const {
  if (size() == 0) return nullptr;
  const child_list& children = content_.nodes();
  const auto found = std::find_if(children.begin(), children.end(), search_node_by_name_t{name});
  return found != children.end() ? *found : nullptr;
}

void node::erase_child(node* child) noexcept {
  if (child == nullptr || content_.type() != type_nodes) return;
  // In place, also in a list in document memory: it only shrinks.
  child_list& list = content_.value.nodes;
  node** const slot = std::find(list.begin(), list.end(), child);
  if (slot == list.end()) return;
  delete child;
  std::memmove(slot, slot + 1, static_cast<std::size_t>(list.end() - (slot + 1)) * sizeof(node*));
  --list.count;
}

void node::erase() noexcept {
  if (parent() != nullptr) std::unique_ptr<node, node_deleter> self(this);
}

void node_deleter::operator()(node* n) const noexcept {
  if (n->parent() != nullptr) n->parent()->erase_child(n);
}

}  // namespace _sorvane_intern
}  // namespace sorvane
