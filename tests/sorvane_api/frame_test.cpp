// The export frame turns every exception into the code of its clause set;
// the C programs cannot provoke most of them, so the frame is driven here.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "sorvane/api/frame.h"
#include "sorvane/model/node_error.h"

namespace {

using sorvane::api::clauses;
using sorvane::api::run;

struct thrown_case {
  const char* what;
  void (*raise)();
  int loading, allocating, plain;  // the code each clause set stores
};

const thrown_case cases[] = {
    {"bad_alloc", [] { throw std::bad_alloc(); }, 1, 1, -1},
    {"parse failure (logic_error)", [] { throw std::logic_error("JSON parsing failed at: x"); }, 13, -1, -1},
    {"length_error (a logic_error)", [] { throw std::length_error("too long"); }, 13, -1, -1},
    {"node_error", [] { throw sorvane::node_error("node is not an string"); }, -1, -1, -1},
    {"runtime_error", [] { throw std::runtime_error("x"); }, -1, -1, -1},
    {"not an exception", [] { throw 42; }, -1, -1, -1},
};

template <clauses Set>
int code_after(void (*raise)()) {
  sorvane_set_last_error(99);
  const int result = run<Set>(-7, [&] {
    raise();
    return 1;
  });
  EXPECT_EQ(result, -7);  // the failure result
  return sorvane_last_error();
}

TEST(SorvaneFrame, EachClauseSetStoresItsCodeForEachException) {
  for (const thrown_case& c : cases) {
    EXPECT_EQ(code_after<clauses::loading>(c.raise), c.loading) << c.what;
    EXPECT_EQ(code_after<clauses::allocating>(c.raise), c.allocating) << c.what;
    EXPECT_EQ(code_after<clauses::plain>(c.raise), c.plain) << c.what;
  }
}

TEST(SorvaneFrame, ClearsTheLastErrorBeforeTheOperation) {
  sorvane_set_last_error(5);
  int seen = -100;
  EXPECT_EQ(run<clauses::plain>(0, [&] {
              seen = sorvane_last_error();
              return 3;
            }),
            3);
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(sorvane_last_error(), 0);
}

}  // namespace
