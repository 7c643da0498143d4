// Walking, lookup and removal.
#include <gtest/gtest.h>

#include <memory>

#include "sorvane/model/node.h"
#include "support/node_tree.h"

namespace {

using namespace sorvane::_sorvane_intern;
using test_support::tree_text;

TEST(Navigation, SiblingsParentsAndRoot) {
  node root;
  node* a = root.add_node("a");
  node* b = root.add_integer("b", 2, false);
  node* only = a->add_null("only");

  EXPECT_EQ(root.first_sibling(), &root);
  EXPECT_EQ(only->first_sibling(), only);
  EXPECT_EQ(b->first_sibling(), a);
  EXPECT_EQ(a->next_sibling(), b);
  EXPECT_EQ(b->next_sibling(), nullptr);
  EXPECT_EQ(root.next_sibling(), nullptr);
  EXPECT_EQ(only->root(), &root);
  EXPECT_EQ(only->parent(), a);
  EXPECT_EQ(root.root(), &root);

  // Walking a list by next_sibling meets every child once, in order.
  unsigned count = 0;
  for (node* n = root.first_child(); n != nullptr; n = n->next_sibling()) EXPECT_EQ(n, root.at(count++));
  EXPECT_EQ(count, root.size());
}

// Each child knows its place in the list: appends, erases from the front,
// the middle and the end, and a list emptied and filled again keep it right.
TEST(Navigation, SiblingWalkFollowsEveryChange) {
  node root;
  for (int i = 0; i < 8; ++i) root.add_integer("", i, false);
  node* inner = root.add_array("inner");
  inner->add_null("")->add_boolean("b", true);
  EXPECT_EQ(test_support::sibling_walk_faults(root), "");
  root.erase_child(root.at(0));
  root.at(3)->erase();
  root.erase_child(root.at(root.size() - 2));
  root.add_string("", "after");
  EXPECT_EQ(tree_text(root), "{:1,:2,:3,:5,:6,inner:[{b:true}],:\"after\"}");
  EXPECT_EQ(test_support::sibling_walk_faults(root), "");
  EXPECT_EQ(root.at(4)->next_sibling(), root.at(5));
  EXPECT_EQ(root.at(root.size() - 1)->next_sibling(), nullptr);
  while (root.size() != 0) root.at(root.size() / 2)->erase();
  root.add_null("again");
  EXPECT_EQ(root.first_child()->next_sibling(), nullptr);
  EXPECT_EQ(test_support::sibling_walk_faults(root), "");
}

TEST(Navigation, PositionsAndSizes) {
  node root;
  EXPECT_EQ(root.at(0), nullptr);
  node* s = root.add_string("s", "text");
  node* n = root.add_null("n");
  EXPECT_EQ(s->size(), 0u);
  EXPECT_EQ(s->first_child(), nullptr);
  EXPECT_EQ(s->at(0), nullptr);
  EXPECT_EQ(root.at(1), n);
  EXPECT_EQ(root.at(root.size()), nullptr);
  EXPECT_EQ(root.at(0xFFFFFFFFu), nullptr);
}

TEST(Navigation, LookupByStoredNameFindsTheEarliest) {
  node root;
  node* first = root.add_integer("a", 1, false);
  root.add_integer("b", 2, false);
  node* third = root.add_integer("a", 3, false);
  root.add_null("\\u0041");  // stored escaped: not the name "A"

  EXPECT_EQ(root.get_child("a"), first);
  EXPECT_EQ(root.get_child("A"), nullptr);
  EXPECT_EQ(root.get_child("a\0"), first);  // a C text: the NUL ends it
  EXPECT_EQ(root.get_child(grenwick::u8string("a\0", 2)), nullptr);
  EXPECT_NE(root.get_child("\\u0041"), nullptr);

  root.erase_child(first);
  EXPECT_EQ(root.get_child("a"), third);
  EXPECT_EQ(root.at(1), third);
  EXPECT_EQ(root.get_child(""), nullptr);
}

TEST(Navigation, EraseRemovesOnlyWhatBelongs) {
  node root;
  root.add_integer("x", 1, false);
  node* y = root.add_node("y");
  y->add_array("deep")->add_string("e", "v");
  root.add_integer("z", 3, false);

  node other;
  node* foreign = other.add_null("f");
  root.erase_child(foreign);  // another parent's child
  root.erase_child(nullptr);
  EXPECT_EQ(tree_text(root), "{x:1,y:{deep:[\"v\"]},z:3}");
  EXPECT_EQ(tree_text(other), "{f:null}");

  root.erase_child(y);  // the middle one, with its subtree
  EXPECT_EQ(tree_text(root), "{x:1,z:3}");
  root.at(0)->erase();
  EXPECT_EQ(tree_text(root), "{z:3}");

  root.erase();  // a root stays as it is
  EXPECT_EQ(tree_text(root), "{z:3}");

  root.at(0)->set_string("s");
  root.at(0)->erase_child(root.at(0));  // not a container: nothing happens
  EXPECT_EQ(tree_text(root), "{z:\"s\"}");
}

TEST(Navigation, NodeDeleterGoesThroughTheParent) {
  node root;
  {
    std::unique_ptr<node, node_deleter> child(root.add_null("c"));
  }
  EXPECT_EQ(root.size(), 0u);
  root.add_integer("i", 1, false);
  {
    std::unique_ptr<node, node_deleter> keep(&root);  // no parent: left alone
  }
  EXPECT_EQ(tree_text(root), "{i:1}");
}

}  // namespace
