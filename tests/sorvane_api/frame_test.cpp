// The export frame turns every exception into the code of its clause set;
// the C programs cannot provoke most of them, so the frame is driven here.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "sorvane/api/frame.h"
#include "sorvane/api/sorvane.h"
#include "sorvane/model/node_error.h"

namespace {

using sorvane::api::clauses;
using sorvane::api::run;

// raise throws one kind of exception. loading, allocating and plain are the codes expected under
// each clause set.
struct thrown_case {
  const char* what;
  void (*raise)();
  int loading, allocating, plain;  // the code each clause set stores
};

constexpr int alloc = SORVANE_ERROR_BAD_ALLOC, load = SORVANE_ERROR_LOAD, unknown = SORVANE_ERROR_UNKNOWN;
// bad_alloc gives the allocation code under loading and allocating. logic_error and its subclass
// length_error give the load code only under loading. Everything else, a thrown int included,
// gives the unknown code.
const thrown_case cases[] = {
    {"bad_alloc", [] { throw std::bad_alloc(); }, alloc, alloc, unknown},
    {"parse failure (logic_error)", [] { throw std::logic_error("JSON parsing failed at: x"); }, load, unknown, unknown},
    {"length_error (a logic_error)", [] { throw std::length_error("too long"); }, load, unknown, unknown},
    {"node_error", [] { throw sorvane::node_error("node is not an string"); }, unknown, unknown, unknown},
    {"runtime_error", [] { throw std::runtime_error("x"); }, unknown, unknown, unknown},
    {"not an exception", [] { throw 42; }, unknown, unknown, unknown},
};

template <clauses Set>
int code_after(void (*raise)()) {
  // Preset to 99, so any other value read afterwards was stored during the run.
  sorvane_set_last_error(99);
  // When the operation throws, run returns the failure value it was given, here -7.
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

// run resets the last error to NONE before the operation starts. A successful operation returns
// its own value and leaves NONE in place.
TEST(SorvaneFrame, ClearsTheLastErrorBeforeTheOperation) {
  sorvane_set_last_error(SORVANE_ERROR_BAD_NAME);
  int seen = -100;
  EXPECT_EQ(run<clauses::plain>(0, [&] {
              seen = sorvane_last_error();
              return 3;
            }),
            3);
  EXPECT_EQ(seen, SORVANE_ERROR_NONE);
  EXPECT_EQ(sorvane_last_error(), SORVANE_ERROR_NONE);
}

}  // namespace
