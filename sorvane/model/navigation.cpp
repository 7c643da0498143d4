// Walking a tree, finding a child by position or name, removing nodes.
#include <algorithm>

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
  return content_.parent != nullptr ? content_.parent->first_child() : const_cast<node*>(this);
}

node* node::next_sibling() const noexcept {
  const node* up = content_.parent;
  if (up == nullptr || up->type() != type_nodes) return nullptr;
  const nodes_t& siblings = up->content_.value.nodes;
  auto found = std::find(siblings.begin(), siblings.end(), this);
  return found != siblings.end() && ++found != siblings.end() ? *found : nullptr;
}

node* node::root() const noexcept {
  const node* n = this;
  while (n->content_.parent != nullptr) n = n->content_.parent;
  return const_cast<node*>(n);
}

node* node::get_child(const grenwick::u8string& name) const {
  if (size() == 0) return nullptr;
  const nodes_t& children = content_.nodes();
  const auto found = std::find_if(children.begin(), children.end(), search_node_by_name_t{name});
  return found != children.end() ? *found : nullptr;
}

void node::erase_child(node* child) noexcept {
  if (child == nullptr || content_.type() != type_nodes) return;
  content_.value.nodes.erase(child);
}

void node::erase() noexcept {
  if (content_.parent != nullptr) std::unique_ptr<node, node_deleter> self(this);
}

void node_deleter::operator()(node* n) const noexcept {
  if (n->parent() != nullptr) n->parent()->erase_child(n);
}

}  // namespace _sorvane_intern
}  // namespace sorvane
