// Destroying a child list without recursing once per level, so no tree is
// too deep to destroy (a path of a million steps makes one).
//
// The order is the recursive one: children first to last, each subtree
// before the next sibling, a node after all of its children, each slot
// nulled before its node dies. A child with children of its own is entered
// instead of deleted; once its list holds only nulls it is deleted (a leaf's
// destruction goes no deeper) and the walk climbs back through its parent
// link. The entered child's name size, which dies with it, holds the place of
// the next slot in the list it was taken from: no memory of our own per
// level, and no search for the place on the way back.
//
// The dead nodes' blocks go back to the pool together at the end, not one
// lock per node.
#include <cstdint>

#include "sorvane/model/node.h"
#include "sorvane/model/node_pool.h"

namespace sorvane {
namespace _sorvane_intern {

void node_content::destroy_children() noexcept {
  node_pool::dead_blocks dead;
  auto kill = [&dead](node* n) {
    // A scalar that owns no text has nothing to destroy: most leaves of a
    // parsed document.
    const node_content& c = n->content_;
    if (c.owned != 0 || c.type() == type_nodes || c.has_flag(flag_root)) n->~node();
    dead.add(n);
  };
  node* current = nullptr;  // the node whose list is walked; null: this list
  child_list* list = &value.nodes;
  auto slot = list->begin();
  for (;;) {
    if (slot != list->end()) {
      node* child = *slot;
      ++slot;
      if (child == nullptr) continue;
      *(slot - 1) = nullptr;
      node_content& inner = child->content_;
      if (inner.type() == type_nodes && inner.value.nodes.size() != 0) {
        // The way back up; the child is dying anyway, and its name is freed
        // by its pointer alone.
        inner.link.parent = current;
        inner.name_size = static_cast<std::uint32_t>(slot - list->begin());
        current = child;
        list = &inner.value.nodes;
        slot = list->begin();
      } else {
        kill(child);
      }
      continue;
    }
    if (current == nullptr) return;
    node* up = current->content_.link.parent;
    const std::uint32_t next = current->content_.name_size;
    kill(current);  // its list holds only nulls now
    current = up;
    list = up != nullptr ? &up->content_.value.nodes : &value.nodes;
    slot = list->begin() + static_cast<std::ptrdiff_t>(next);
  }
}

}  // namespace _sorvane_intern
}  // namespace sorvane
