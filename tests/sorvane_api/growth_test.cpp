// Through the C interface, walks over a list, frees of returned texts and
// destroys of documents cost in step with the count of items, in any order:
// ten times the items take about ten times as long (a search from the start
// of a list each time would take a hundred).
#include <gtest/gtest.h>
#include <sorvane.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "support/growth.h"

namespace {

// Linear work at ten times the size stays well below this; quadratic work
// lands near 100.
constexpr double most_growth = 40;

// The order in which the items made first to last are given back.
enum class order { newest_first, oldest_first, shuffled };

template <typename T>
void put_in(order o, std::vector<T>& items) {
  if (o == order::newest_first) std::reverse(items.begin(), items.end());
  if (o == order::shuffled) std::shuffle(items.begin(), items.end(), std::mt19937(7));
}

sorvane_node* list_of(unsigned n) {
  sorvane_node* root = sorvane_create_root();
  for (unsigned i = 0; i < n; ++i) sorvane_node_add_integer(root, "", i, 0);
  return root;
}

TEST(Growth, SiblingWalk) {
  const double g = test_support::growth(
      [](unsigned n, auto mark) {
        sorvane_node* root = list_of(n);
        unsigned seen = 0;
        mark();
        for (sorvane_node* c = sorvane_node_first_child(root); c; c = sorvane_node_next_sibling(c)) ++seen;
        mark();
        EXPECT_EQ(seen, n);
        EXPECT_EQ(sorvane_last_error(), SORVANE_ERROR_NO_MORE_NODES);  // the walk's end
        sorvane_destroy(root);
      },
      20000, 200000);
  EXPECT_LT(g, most_growth);
}

TEST(Growth, WalkByIndex) {
  const double g = test_support::growth(
      [](unsigned n, auto mark) {
        sorvane_node* root = list_of(n);
        long long sum = 0;
        mark();
        for (unsigned i = 0; i < n; ++i) sum += sorvane_node_get_integer(sorvane_node_at(root, i), 0);
        mark();
        EXPECT_EQ(sum, static_cast<long long>(n) * (n - 1) / 2);
        sorvane_destroy(root);
      },
      20000, 200000);
  EXPECT_LT(g, most_growth);
}

// Items given back in a shuffled order cost more than in the order they
// were made (the memory is visited out of order) but not by this much;
// a search of the list for each would cost thousands of times more.
constexpr double most_disorder = 20;

// Texts made and freed in the order o, through the interface.
void free_texts(order o, unsigned n, const std::function<void()>& mark) {
  sorvane_node* root = sorvane_create_root();
  sorvane_node* s = sorvane_node_add_string(root, "s", "text");
  std::vector<char*> texts(n);
  char* text = nullptr;
  for (char*& t : texts) t = sorvane_node_get_string(s, &text, "");
  put_in(o, texts);
  mark();
  for (char* t : texts) sorvane_free(t);
  mark();
  EXPECT_EQ(sorvane_last_error(), SORVANE_ERROR_NONE);
  sorvane_free(texts[0]);  // already freed: refused
  EXPECT_EQ(sorvane_last_error(), SORVANE_ERROR_NO_SUCH_BUFFER);
  sorvane_destroy(root);
}

// Documents made and destroyed in the order o.
void destroy_roots(order o, unsigned n, const std::function<void()>& mark) {
  std::vector<sorvane_node*> roots(n);
  for (sorvane_node*& r : roots) r = sorvane_create_root();
  put_in(o, roots);
  mark();
  for (sorvane_node* r : roots) sorvane_destroy(r);
  mark();
  EXPECT_EQ(sorvane_last_error(), SORVANE_ERROR_NONE);
  sorvane_destroy(roots[0]);  // already destroyed: refused
  EXPECT_EQ(sorvane_last_error(), SORVANE_ERROR_NO_SUCH_ROOT);
}

// give_back(o, n, mark) makes n items and gives them back in the order o:
// linear from small to ten times small in the order made and its reverse,
// and shuffled not far above newest first.
void expect_linear_in_any_order(void (*give_back)(order, unsigned, const std::function<void()>&), unsigned small) {
  const auto in = [give_back](order o) { return [give_back, o](unsigned n, auto mark) { give_back(o, n, mark); }; };
  for (const order o : {order::newest_first, order::oldest_first})
    EXPECT_LT(test_support::growth(in(o), small, 10 * small), most_growth) << static_cast<int>(o);
  EXPECT_LT(test_support::cost_ratio(in(order::newest_first), 10 * small, in(order::shuffled), 10 * small),
            most_disorder);
}

TEST(Growth, FreesInAnyOrder) { expect_linear_in_any_order(free_texts, 10000); }

TEST(Growth, DestroysInAnyOrder) { expect_linear_in_any_order(destroy_roots, 2000); }

}  // namespace
