// A document's memory: erased nodes' blocks serve the document's next nodes,
// the heap gets everything back when the root dies, every node finds its
// document, and documents on several threads stay independent.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "sorvane/model/document_memory.h"
#include "sorvane/model/node.h"
#include "support/heap_count.h"
#include "support/node_tree.h"

namespace {

using namespace sorvane::_sorvane_intern;
using test_support::heap_in_use;

constexpr int objects = 1000;
constexpr int members = 50;  // 51,000 nodes: about 2 MB

void fill(node& object) {
  for (int m = 0; m < members; ++m) object.add_integer("", m, false);
}

TEST(DocumentMemory, ErasedBlocksServeAgainAndAllGoBack) {
  // Under the address sanitizer the heap is not counted: the work still runs
  // and its leak check judges.
  const bool counted = test_support::heap_counted();
  const long long before = heap_in_use();
  long long full = 0, refilled = 0;
  {
    node root;
    for (int i = 0; i < objects; ++i) fill(*root.add_node(""));
    full = heap_in_use();
    for (int i = 0; i < objects; i += 2) root.at(i)->set_null();  // every other object's members
    for (int i = 0; i < objects; i += 2) fill(*root.at(i));
    refilled = heap_in_use();
    EXPECT_EQ(root.at(0)->size(), static_cast<unsigned>(members));
    EXPECT_EQ(root.at(objects - 1)->at(members - 1)->get_integer(0), members - 1);
  }
  if (!counted) return;
  EXPECT_GT(full - before, objects * members * static_cast<long long>(document_memory::node_bytes));
  EXPECT_LT(refilled - full, 512 * 1024);  // the freed half was used again
  EXPECT_LT(heap_in_use() - before, 64 * 1024);
}

// Every node, at any depth, belongs to its root's memory.
TEST(DocumentMemory, EveryNodeFindsItsDocument) {
  node root, other;
  node* n = &root;
  for (int depth = 0; depth < 300; ++depth) n = n->add_array("")->add_null("")->add_node("");
  root.add_string("s", "t");
  EXPECT_EQ(test_support::sibling_walk_faults(root), "");
  EXPECT_EQ(&n->memory(), &root.memory());
  EXPECT_NE(&other.add_null("")->memory(), &root.memory());
}

TEST(DocumentMemory, DocumentsOnSeveralThreadsAtOnce) {
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([t, &results] {
      for (int round = 0; round < 200; ++round) {
        node root;
        node* list = root.add_array("list");
        for (int i = 0; i < 100; ++i) list->add_null("")->set_integer(static_cast<std::int64_t>(t) * 1000 + i, false);
        for (int i = 0; i < 100; i += 2) list->erase_child(list->at(static_cast<unsigned>(i / 2)));
        results[t] = test_support::tree_text(*list->at(0)) + "," + test_support::tree_text(*list->at(49));
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (std::size_t t = 0; t < results.size(); ++t)
    EXPECT_EQ(results[t], std::to_string(t * 1000 + 1) + "," + std::to_string(t * 1000 + 99));
}

}  // namespace
