// Destroying a child list without recursing once per level, so no tree is
// too deep to destroy (a path of a million steps makes one).
//
// The order is the recursive one: children first to last, each subtree
// before the next sibling, a node after all of its children, each slot
// nulled before its node dies. A child with children of its own is entered
// instead of deleted; once its list holds only nulls it is deleted (a leaf's
// destruction goes no deeper) and the walk goes on in its parent's list
// behind its place.
#include <cstdint>

#include "sorvane/model/document_memory.h"
#include "sorvane/model/node.h"

namespace sorvane {
namespace _sorvane_intern {

void node_content::destroy_children(bool document_ends) noexcept {
  auto kill = [document_ends](node* n) {
    if (!document_ends) return node::dispose(n);
    // A scalar that owns no text has nothing to destroy: most leaves.
    const node_content& c = n->content_;
    if (c.owned != 0 || c.type() == type_nodes) n->~node();
  };
  node* current = nullptr;  // the node whose list is walked; null: this list
  node_content* list = this;
  std::uint32_t next = 0;
  for (;;) {
    if (next != list->value_size) {
      node*& slot = list->value.items[next++];
      node* child = slot;
      if (child == nullptr) continue;
      slot = nullptr;
      const node_content& inner = child->content_;
      if (inner.type() == type_nodes && inner.value_size != 0) {
        current = child;
        list = &child->content_;
        next = 0;
      } else {
        kill(child);
      }
      continue;
    }
    if (current == nullptr) return;
    node* up = current->parent();
    next = current->content_.place + 1;
    kill(current);  // its list holds only nulls now
    list = &up->content_;
    current = list == this ? nullptr : up;
  }
}

}  // namespace _sorvane_intern
}  // namespace sorvane
