// Destroying a child list without recursing once per level, so no tree is
// too deep to destroy (a path of a million steps makes one).
//
// The order is the recursive one: children first to last, each subtree
// before the next sibling, a node after all of its children, each slot
// nulled before its node dies. A child with children of its own is entered
// instead of deleted; once its list holds only nulls it is deleted (a leaf's
// destruction goes no deeper) and the walk climbs back through its parent
// link. The entered child's name, which dies with it, holds the place of the
// next slot in the list it was taken from: no memory of our own per level,
// and no search for the place on the way back.
//
// The dead nodes' blocks go back to the pool together at the end, not one
// lock per node.
#include <cstring>

#include "sorvane/model/node.h"
#include "sorvane/model/node_pool.h"

namespace sorvane {
namespace _sorvane_intern {

void node_content::destroy_children() noexcept {
  node_pool::dead_blocks dead;
  auto kill = [&dead](node* n) {
    n->~node();
    dead.add(n);
  };
  node* current = nullptr;  // the node whose list is walked; null: this list
  nodes_t* list = &value.nodes;
  auto slot = list->begin();
  for (;;) {
    if (slot != list->end()) {
      node* child = *slot;
      ++slot;
      if (child == nullptr) continue;
      *(slot - 1) = nullptr;
      node_content& inner = child->content_;
      if (inner.type() == type_nodes && inner.value.nodes.size() != 0) {
        // The way back up; the child is dying anyway. Eight bytes fit in any
        // string's room, so the name takes the place without allocating.
        inner.parent = current;
        const std::size_t next = static_cast<std::size_t>(slot - list->begin());
        inner.name.assign(reinterpret_cast<const char*>(&next), sizeof next);
        current = child;
        list = &inner.value.nodes;
        slot = list->begin();
      } else {
        kill(child);
      }
      continue;
    }
    if (current == nullptr) return;
    node* up = current->content_.parent;
    std::size_t next;
    std::memcpy(&next, current->content_.name.data(), sizeof next);
    kill(current);  // its list holds only nulls now
    current = up;
    list = up != nullptr ? &up->content_.value.nodes : &value.nodes;
    slot = list->begin() + static_cast<std::ptrdiff_t>(next);
  }
}

}  // namespace _sorvane_intern
}  // namespace sorvane
