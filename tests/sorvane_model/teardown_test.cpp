// Trees of any depth are destroyed, cleared and erased without running out of
// stack: each case runs on a thread with a 256 KiB stack.
#include <gtest/gtest.h>
#include <malloc.h>

#include <memory>
#include <string>

#include "sorvane/model/node.h"
#include "support/node_tree.h"
#include "support/small_stack.h"

namespace {

using namespace sorvane::_sorvane_intern;
using test_support::run_on_small_stack;

constexpr int million = 1000000;

std::string repeated_path(const char* step, int count) {
  std::string path;
  path.reserve(static_cast<std::size_t>(count) * (std::char_traits<char>::length(step) + 1));
  for (int i = 0; i < count; ++i) (path += step) += '/';
  return path;
}

// The depth below n along first children.
int depth_of(const node* n) {
  int depth = 0;
  for (n = n->first_child(); n != nullptr; n = n->first_child()) ++depth;
  return depth;
}

TEST(Teardown, MillionStepPathThenDestroy) {
  const std::string path = repeated_path("a", million);
  run_on_small_stack([&] {
    auto root = std::make_unique<node>();
    node* deepest = root->resolve_path(path.c_str(), true);
    ASSERT_NE(deepest, nullptr);
    EXPECT_EQ(depth_of(root.get()), million);
    EXPECT_EQ(deepest->root(), root.get());
    root.reset();
  });
}

TEST(Teardown, DeepArraysClearedAndErased) {
  const std::string path = repeated_path("[+]", million);
  run_on_small_stack([&] {
    node root;
    node* top = root.add_array("top");
    ASSERT_NE(top->resolve_path(path.c_str(), true), nullptr);
    root.add_integer("after", 1, false);

    node* second = root.add_array("second");
    ASSERT_NE(second->resolve_path(path.c_str(), true), nullptr);
    EXPECT_EQ(depth_of(second), million);

    top->set_null();  // clearing a list destroys the chain below it
    EXPECT_EQ(top->kind(), type_null);
    second->erase();
    EXPECT_EQ(test_support::tree_text(root), "{top:null,after:1}");
  });
}

// Deep chains with siblings on every level, leaves and empty containers
// among them: every node is freed, whatever the shape.
TEST(Teardown, FreesEveryNodeOfAMixedTree) {
  run_on_small_stack([] {
    const auto in_use = [] { return static_cast<long long>(mallinfo2().uordblks); };
    const long long before = in_use();
    {
      node root;
      node* level = &root;
      for (int i = 0; i < 20000; ++i) {
        level->add_string("s", "a string long enough to live on the heap, not inside the object");
        level->add_node("empty");
        node* next = level->add_array("next");
        level->add_integer("after", i, false);
        next->add_node("inner")->add_real("r", 1.5);
        level = next;
      }
      EXPECT_EQ(root.resolve_path(repeated_path("next", 20000).c_str(), false), level);
    }
    // Under the sanitizers the allocator counts elsewhere and leak checks judge.
    EXPECT_LT(in_use() - before, 1 << 20);
  });
}

}  // namespace
