// Node memory: freed blocks are used again, the heap gets everything back
// once the nodes are gone, and trees on several threads stay independent.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "sorvane/model/node.h"
#include "sorvane/model/node_pool.h"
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

TEST(NodePool, FreedBlocksServeAgainAndAllGoBack) {
  // Under the address sanitizer the heap is not counted: the work still runs
  // and its leak check judges.
  const bool counted = test_support::heap_counted();
  const long long before = heap_in_use();
  long long full = 0, refilled = 0;
  {
    node root;
    for (int i = 0; i < objects; ++i) fill(*root.add_node(""));
    full = heap_in_use();
    for (int i = 0; i < objects; i += 2) root.at(i)->set_null();  // every other run of blocks
    for (int i = 0; i < objects; i += 2) fill(*root.at(i));
    refilled = heap_in_use();
    EXPECT_EQ(root.at(0)->size(), static_cast<unsigned>(members));
    EXPECT_EQ(root.at(objects - 1)->at(members - 1)->get_integer(0), members - 1);
  }
  if (!counted) return;
  EXPECT_GT(full - before, objects * members * static_cast<long long>(node_pool::block_bytes));
  EXPECT_LT(refilled - full, 512 * 1024);  // the freed half was used again
  EXPECT_LT(heap_in_use() - before, 256 * 1024);
}

// A parse takes its nodes' blocks a batch at a time: freed blocks first,
// then fresh ones; what the batch did not use goes back when it ends, so the
// heap gets everything back all the same.
TEST(NodePool, BatchesUseFreedBlocksAndGiveBackTheRest) {
  const bool counted = test_support::heap_counted();
  const long long before = heap_in_use();
  constexpr int count = 10000;  // about 400 KB of nodes
  long long full = 0, refilled = 0;
  {
    node root;
    {
      node_pool::batch blocks;
      for (int i = 0; i < count; ++i) (new (blocks) node(&root))->set_integer(i, false);
    }
    full = heap_in_use();
    for (int i = 0; i < count / 2; ++i) root.erase_child(root.at(0));
    {
      node_pool::batch blocks;
      for (int i = 0; i < count / 2; ++i) (new (blocks) node(&root))->set_integer(count + i, false);
    }
    refilled = heap_in_use();
    ASSERT_EQ(root.size(), static_cast<unsigned>(count));
    EXPECT_EQ(root.at(0)->get_integer(0), count / 2);
    EXPECT_EQ(root.at(count / 2)->get_integer(0), count);
    EXPECT_EQ(root.at(count - 1)->get_integer(0), count + count / 2 - 1);
  }
  if (!counted) return;
  EXPECT_GT(full - before, count * static_cast<long long>(node_pool::block_bytes));
  EXPECT_LT(refilled - full, 64 * 1024);  // the erased half's blocks served again
  EXPECT_LT(heap_in_use() - before, 64 * 1024);
}

TEST(NodePool, TreesOnSeveralThreadsAtOnce) {
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([t, &results] {
      for (int round = 0; round < 200; ++round) {
        node root;
        node* list = root.add_array("list");
        node_pool::batch blocks;  // a parse's way, beside the one-by-one adds
        for (int i = 0; i < 100; ++i) {
          node* item = i % 2 ? list->add_null("") : new (blocks) node(list);
          item->set_integer(static_cast<std::int64_t>(t) * 1000 + i, false);
        }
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
