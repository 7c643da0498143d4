// Growth, shrinking and element order of the move-only array.
#include <gtest/gtest.h>

#include <vector>

#include "tavrenso/imaging/mvector.h"

namespace {

using tavrenso::mvector;

// An element that knows its value and counts the living objects, so that
// leaks and double destruction show.
struct item {
  // live counts constructions minus destructions. With copying deleted and no move constructor,
  // mvector can only default-construct elements and move-assign into them.
  static int live;
  int value = -1;
  item() { ++live; }
  explicit item(int v) : value(v) { ++live; }
  item(const item&) = delete;
  item& operator=(const item&) = delete;
  // The source is marked -1 on a move, so tests can see that an element was moved from.
  item& operator=(item&& other) noexcept {
    value = other.value;
    other.value = -1;
    return *this;
  }
  ~item() { --live; }
};
int item::live = 0;

class MVector : public ::testing::Test {
 protected:
  // The counter starts at zero in each test, and TearDown finds it back at zero only if every
  // element was destroyed exactly once.
  void SetUp() override { item::live = 0; }
  void TearDown() override { EXPECT_EQ(item::live, 0) << "elements leaked or destroyed twice"; }
};

std::vector<int> values(const mvector<item>& v) {
  std::vector<int> out;
  for (auto it = v.begin(); it != v.end(); ++it) out.push_back(it->value);
  return out;
}

// insert takes x by reference and must leave it moved from.
void append(mvector<item>& v, int value) {
  item x(value);
  v.insert(v.end(), x);
  EXPECT_EQ(x.value, -1) << "the appended element was not moved from";
}

void fill(mvector<item>& v, int n) {
  for (int i = 0; i < n; ++i) append(v, i);
}

// An empty array has no storage and begin equals end; the first append allocates 9 slots.
TEST_F(MVector, FirstAppendAllocatesNine) {
  mvector<item> v;
  EXPECT_EQ(v.capacity(), 0u);
  EXPECT_EQ(v.begin(), v.end());
  append(v, 7);
  EXPECT_EQ(v.capacity(), 9u);
  EXPECT_EQ(v.count(), 1u);
  EXPECT_EQ(v[0].value, 7);
}

// The first range insert into an empty array allocates the larger of n and 9: 1 and 9 give 9, 10
// gives 10, 25 gives 25.
TEST_F(MVector, FirstRangeInsertTakesItsSizeAboveNine) {
  for (int n : {1, 9, 10, 25}) {
    SCOPED_TRACE(n);
    mvector<item> v;
    std::vector<item> src(n);
    for (int i = 0; i < n; ++i) src[i].value = i;
    v.insert(nullptr, src.data(), std::uint32_t(n));  // the position is ignored when empty
    EXPECT_EQ(v.capacity(), std::uint32_t(n > 9 ? n : 9));
    EXPECT_EQ(v.count(), std::uint32_t(n));
    EXPECT_EQ(v[0].value, 0);
    EXPECT_EQ(v[std::uint32_t(n - 1)].value, n - 1);
    for (const item& s : src) EXPECT_EQ(s.value, -1);
  }
}

// The expected sequence matches four thirds of the old capacity rounded down to a multiple of 4:
// 16*4/3 = 21.3 gives 20, and 88*4/3 = 117.3 gives 116.
TEST_F(MVector, GrowsByAThirdOneAppendAtATime) {
  mvector<item> v;
  std::vector<std::uint32_t> capacities;
  for (int i = 0; i < 117; ++i) {
    const std::uint32_t before = v.capacity();
    append(v, i);
    if (v.capacity() != before) capacities.push_back(v.capacity());
  }
  EXPECT_EQ(capacities, (std::vector<std::uint32_t>{9, 12, 16, 20, 24, 32, 40, 52, 68, 88, 116, 152}));
  std::vector<int> expected(117);
  for (int i = 0; i < 117; ++i) expected[i] = i;
  EXPECT_EQ(values(v), expected);
}

// A single growth step is not enough for 29, so the step is applied again and again until the
// range fits.
TEST_F(MVector, GrowthStepRepeatsUntilTheRangeFits) {
  mvector<item> v;
  fill(v, 9);
  std::vector<item> src(20);
  v.insert(v.end().get(), src.data(), 20);  // 29 needed: 9 -> 12 -> 16 -> 20 -> 24 -> 32
  EXPECT_EQ(v.capacity(), 32u);
  EXPECT_EQ(v.count(), 29u);
}

// Inserting s0, s1, s2 at index 1 of a0, a1 (and of longer lists), with
// and without room: every gap/shift split between live and raw slots.
TEST_F(MVector, InsertInTheMiddleKeepsOrder) {
  // Each case inserts n elements at index at into an array of existing elements; room says whether
  // they fit without growing.
  const struct {
    int existing, n, at;
    bool room;
  } cases[] = {
      {2, 3, 1, true},  {8, 3, 1, false}, {5, 2, 1, true},  {5, 2, 3, true},  {5, 4, 4, true},
      {5, 1, 0, true},  {9, 2, 4, false}, {9, 1, 0, false}, {4, 5, 2, true},  {3, 6, 1, true},
      {7, 9, 6, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.existing << " + " << c.n << " at " << c.at << (c.room ? "" : " no room"));
    mvector<item> v;
    fill(v, c.existing);
    // Stops the case if the table's room flag disagrees with the actual capacity.
    ASSERT_EQ(c.existing + c.n <= int(v.capacity()), c.room);
    const std::uint32_t capacity_before = v.capacity();
    std::vector<item> src(c.n);
    for (int i = 0; i < c.n; ++i) src[i].value = 100 + i;
    v.insert(&v[std::uint32_t(c.at)], src.data(), std::uint32_t(c.n));

    std::vector<int> expected;
    for (int i = 0; i < c.at; ++i) expected.push_back(i);
    for (int i = 0; i < c.n; ++i) expected.push_back(100 + i);
    for (int i = c.at; i < c.existing; ++i) expected.push_back(i);
    EXPECT_EQ(values(v), expected);
    // The capacity stays the same exactly when the inserted elements fit.
    EXPECT_EQ(v.capacity() == capacity_before, c.room);
    for (const item& s : src) EXPECT_EQ(s.value, -1);
  }
}

// A zero count, a null source and a null position into a non-empty array each leave the array as
// it was, and x is never moved from.
TEST_F(MVector, InsertThatChangesNothing) {
  mvector<item> v;
  fill(v, 3);
  item x(42);
  v.insert(v.begin().get(), &x, 0);
  v.insert(v.begin().get(), nullptr, 1);
  v.insert(nullptr, &x, 1);  // null position into a non-empty array
  EXPECT_EQ(values(v), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(x.value, 42);

  mvector<item> empty;
  // On an empty array, a null source or a zero count allocates nothing.
  empty.insert(nullptr, nullptr, 1);
  empty.insert(nullptr, &x, 0);
  EXPECT_EQ(empty.capacity(), 0u);
}

// The array shrinks by one step, not to fit: 20 left of 40 gives 26, not 20, and the capacity
// never drops below 9.
TEST_F(MVector, EraseShrinksOnceBelowTwoThirds) {
  const struct {
    int fill, erase;
    std::uint32_t capacity_before, capacity_after;
  } cases[] = {
      {10, 3, 12, 9},   // 7 left of 12: t = 8 -> 9
      {21, 1, 24, 24},  // 20 left of 24: t = 16
      {40, 20, 40, 26}, // 20 left of 40: t = 26
      {16, 6, 16, 16},  // 10 left of 16: t = 10, not below
      {9, 8, 9, 9},     // never below 9
      {13, 4, 16, 10},  // 9 left of 16: t = 10
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fill << " - " << c.erase);
    mvector<item> v;
    fill(v, c.fill);
    ASSERT_EQ(v.capacity(), c.capacity_before);
    auto first = v.begin();
    auto last = v.begin();
    for (int i = 0; i < c.erase; ++i) ++last;
    v.erase(first, last);
    EXPECT_EQ(v.count(), std::uint32_t(c.fill - c.erase));
    EXPECT_EQ(v.capacity(), c.capacity_after);
    EXPECT_EQ(v[0].value, c.erase);
    EXPECT_EQ(v[v.count() - 1].value, c.fill - 1);
  }
}

// The first erase leaves 8 of 12, at the threshold of 8, so nothing shrinks. The second leaves 7,
// below 8, and the step to 8 is raised to the minimum of 9.
TEST_F(MVector, ErasingOneOfEightInTwelveShrinksToNine) {
  mvector<item> v;
  fill(v, 10);
  auto last = v.end();
  auto first = last;
  --first;
  --first;
  v.erase(first, last);  // 8 left of 12: 8 is not below 8
  ASSERT_EQ(v.capacity(), 12u);
  v.erase(v.begin(), ++v.begin());
  EXPECT_EQ(v.count(), 7u);
  EXPECT_EQ(v.capacity(), 9u);
  EXPECT_EQ(values(v), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

// Erasing [1, 3) removes values 1 and 2. The four that remain close up the gap, and capacity stays
// at the minimum of 9.
TEST_F(MVector, EraseInTheMiddleClosesTheGap) {
  mvector<item> v;
  fill(v, 6);
  auto first = v.begin();
  ++first;
  auto last = first;
  ++last;
  ++last;
  v.erase(first, last);
  EXPECT_EQ(values(v), (std::vector<int>{0, 3, 4, 5}));
  EXPECT_EQ(v.capacity(), 9u);
}

// Erasing everything frees the storage, leaving capacity 0 and a null begin; the next append
// allocates 9 as on a fresh array.
TEST_F(MVector, EraseAllReleasesStorage) {
  mvector<item> v;
  fill(v, 30);
  v.erase(v.begin(), v.end());
  EXPECT_EQ(v.count(), 0u);
  EXPECT_EQ(v.capacity(), 0u);
  EXPECT_EQ(v.begin().get(), nullptr);
  append(v, 5);  // and it starts over
  EXPECT_EQ(v.capacity(), 9u);
}

// An empty range leaves both count and capacity as they were, even on an empty array.
TEST_F(MVector, EmptyRangeNeitherErasesNorShrinks) {
  mvector<item> v;
  fill(v, 13);  // capacity 16
  std::vector<item> extra(8);
  v.insert(v.end().get(), extra.data(), 8);  // 21 in 24
  auto it = v.begin();
  ++it;
  v.erase(it, it);
  EXPECT_EQ(v.count(), 21u);
  EXPECT_EQ(v.capacity(), 24u);
  mvector<item> empty;
  empty.erase(empty.begin(), empty.end());
  EXPECT_EQ(empty.capacity(), 0u);
}

// Walks backward from end to begin with the const iterator: values 0 to 3 give a count of 4 and a
// sum of 6.
TEST_F(MVector, ConstIteratorWalksAllElements) {
  mvector<item> v;
  fill(v, 4);
  const mvector<item>& c = v;
  tavrenso::mvector_const_iterator_t<item> it = c.end();
  int sum = 0, n = 0;
  while (it != c.begin()) {
    --it;
    sum += it->value;
    ++n;
  }
  EXPECT_EQ(n, 4);
  EXPECT_EQ(sum, 6);
}

}  // namespace
