// Trees of any depth are destroyed, cleared and erased without running out of
// stack: each case runs on a thread with a 256 KiB stack.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "sorvane/model/node.h"
#include "support/heap_count.h"
#include "support/node_tree.h"
#include "support/small_stack.h"

namespace {

using namespace sorvane::_sorvane_intern;
using test_support::run_on_small_stack;

// A node's name dies right after the node's children and before the node's
// memory, so long (heap) names show the order of destruction. While
// watching, each freed name of a watched node is logged in order, with
// whether the node's parent still listed it at that moment.
struct delete_log_t {
  static constexpr int capacity = 32;
  bool watching = false;
  int watched_count = 0;
  const void* name_buffer[capacity];
  const node* watched[capacity];
  const node* parent_of[capacity];
  int deleted_count = 0;
  const node* deleted[capacity];
  bool still_listed[capacity];
} delete_log;

void note_delete(const void* p) noexcept {
  if (!delete_log.watching) return;
  for (int i = 0; i < delete_log.watched_count; ++i) {
    if (delete_log.name_buffer[i] != p || delete_log.deleted_count == delete_log_t::capacity) continue;
    bool listed = false;
    if (const node* parent = delete_log.parent_of[i])
      for (unsigned k = 0; k < parent->size(); ++k) listed = listed || parent->at(k) == delete_log.watched[i];
    delete_log.still_listed[delete_log.deleted_count] = listed;
    delete_log.deleted[delete_log.deleted_count++] = delete_log.watched[i];
  }
}

}  // namespace

// Allocation through malloc/free, so frees can be watched (and the
// sanitizers still pair every allocation with its release).
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  note_delete(p);
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  note_delete(p);
  std::free(p);
}

namespace {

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

// The order of a recursive destruction: children first to last, each subtree
// before the next sibling, a node after its children, each taken out of its
// parent's list before it dies.
TEST(Teardown, ChildrenFirstToLastEachUnlistedBeforeItDies) {
  const auto name = [](const char* short_name) { return std::string(short_name) + std::string(24, '-'); };
  auto root = std::make_unique<node>();
  root->set_name(name("root"));
  node* a = root->add_node(name("a"));
  node* a1 = a->add_null(name("a1"));
  node* a2 = a->add_array(name("a2"));
  node* x = a2->add_string(name("x"), "x");
  node* inner = a2->add_array(name("inner"));
  node* y = inner->add_integer(name("y"), 1, false);
  node* b = root->add_integer(name("b"), 2, false);
  node* c = root->add_node(name("c"));
  node* d = root->add_array(name("d"));
  node* e_object = d->add_node(name("e_object"));
  node* e = e_object->add_string(name("e"), "s");
  const node* expected[] = {a1, x, y, inner, a2, a, b, c, e, e_object, d, root.get()};

  for (const node* n : expected) {
    delete_log.name_buffer[delete_log.watched_count] = n->name().data();
    delete_log.watched[delete_log.watched_count] = n;
    delete_log.parent_of[delete_log.watched_count++] = n->parent();
  }
  delete_log.watching = true;
  root.reset();
  delete_log.watching = false;

  ASSERT_EQ(delete_log.deleted_count, static_cast<int>(std::size(expected)));
  for (int i = 0; i < delete_log.deleted_count; ++i) {
    EXPECT_EQ(delete_log.deleted[i], expected[i]) << "delete " << i;
    EXPECT_FALSE(delete_log.still_listed[i]) << "delete " << i;
  }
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
    const long long before = test_support::heap_in_use();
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
    if (test_support::heap_counted()) {
      EXPECT_LT(test_support::heap_in_use() - before, 1 << 20);
    }
  });
}

}  // namespace
