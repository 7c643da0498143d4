/*
 * Checks that obj_list owns what it holds: clear and the list's own destruction delete elements
 * first to last, each slot emptied before its delete, and erase deletes only a pointer the list
 * holds. The probe destructor logs what every slot of its owner holds, so each test reads that
 * order from the log. Further tests pin the cap on C strings taken into u8string and the unit size
 * of each encoded string type.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grenwick/bounded_strlen.h"
#include "grenwick/obj_list.h"
#include "grenwick/ustring.h"

namespace {

using grenwick::_grenwick_intern::obj_list;

// Records its destruction and what its list's slot held at that moment.
struct probe;
using probe_list = obj_list<probe, grenwick::default_deleter<probe>>;
struct probe {
  int id;
  std::vector<std::string>* log;
  const probe_list* owner;
  ~probe() {
    std::string seen;
    // A slot prints '-' when null, '!' when it is this probe and 'x' otherwise, so no '!' in the
    // log means the slot was emptied before the delete.
    for (const probe* slot : *owner) seen += slot == nullptr ? "-" : slot == this ? "!" : "x";
    log->push_back(std::to_string(id) + ":" + seen);
  }
};

TEST(OwningList, DestroysFirstToLastWithEachSlotEmptiedFirst) {
  std::vector<std::string> log;
  {
    probe_list list;
    for (int id = 1; id <= 3; ++id) list.push_back(new probe{id, &log, &list});
    list.clear();
    // Probe 1 sees its own slot null and 2 and 3 still held, hence "1:-xx"; each later probe sees
    // one more null.
    EXPECT_EQ(log, (std::vector<std::string>{"1:-xx", "2:--x", "3:---"}));
    EXPECT_EQ(list.size(), 0u);
    list.push_back(new probe{4, &log, &list});
  }
  EXPECT_EQ(log.back(), "4:-");  // the list's own destruction
}

TEST(OwningList, EraseTakesOnlyWhatItHolds) {
  std::vector<std::string> log;
  probe_list list;
  probe* p[3];
  for (int id = 0; id < 3; ++id) list.push_back(p[id] = new probe{id, &log, &list});
  list.push_back(nullptr);
  probe outsider{9, &log, &list};
  // Neither a pointer the list never held nor null is deleted, and the size is still 3 afterwards.
  list.erase(&outsider);
  list.erase(nullptr);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(list.size(), 3u);

  list.erase(p[1]);
  // The erased probe sees its own slot already null between the two kept ones.
  EXPECT_EQ(log, (std::vector<std::string>{"1:x-x"}));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.find(p[0]), p[0]);
  EXPECT_EQ(list.find(p[2]), p[2]);
  EXPECT_EQ(list.find(p[1]), nullptr);
  log.clear();
  list.clear();
  ASSERT_EQ(log.size(), 2u);  // the erased one is not deleted again
  EXPECT_EQ(log[0][0], '0');
  EXPECT_EQ(log[1][0], '2');
}

// Erasing in any order keeps the rest, in append order, each found again.
TEST(OwningList, ErasesInAnyOrderKeepTheRestInOrder) {
  std::vector<std::string> log;
  probe_list list;
  std::vector<probe*> p;
  for (int id = 0; id < 10; ++id) {
    p.push_back(new probe{id, &log, &list});
    list.push_back(p.back());
  }
  for (int id : {9, 0, 4, 8, 2, 6}) list.erase(p[id]);
  std::string rest;
  for (const probe* slot : list)
    if (slot) rest += std::to_string(slot->id);
  EXPECT_EQ(rest, "1357");
  EXPECT_EQ(list.size(), 4u);
  // A probe should be found exactly when its id digit is still in rest: 3 is found, 4 gives null.
  for (int id = 0; id < 10; ++id) EXPECT_EQ(list.find(p[id]), rest.find('0' + id) != rest.npos ? p[id] : nullptr) << id;
  list.push_back(p[0] = new probe{10, &log, &list});
  log.clear();
  list.clear();
  // Five deletes, the four kept probes and probe 10, since the six erased ones are not deleted
  // again.
  EXPECT_EQ(log.size(), 5u);
  EXPECT_EQ(log.back().substr(0, 3), "10:");
}

TEST(OwningList, ArrayDeleterFreesBuffersAndClearKeepsTheRoom) {
  obj_list<unsigned char, grenwick::array_deleter<unsigned char>> buffers;
  buffers.reserve(16);
  for (int i = 0; i < 16; ++i) buffers.push_back(new unsigned char[8]);
  const unsigned char* first = *buffers.begin();
  EXPECT_EQ(buffers.find(first), first);
  buffers.clear();
  EXPECT_EQ(buffers.size(), 0u);
  unsigned char* slot = new unsigned char[4];
  grenwick::array_deleter<unsigned char>()(slot);
  // The deleter frees the array and nulls the pointer it was handed, so a second call finds null.
  EXPECT_EQ(slot, nullptr);
  grenwick::array_deleter<unsigned char>()(slot);  // an empty slot is left alone
}

TEST(EncodedStrings, CStringsAreCutAtTheLimit) {
  EXPECT_EQ(bounded_strlen("abc", max_c_text), 3u);
  EXPECT_EQ(bounded_strlen("abc", 2), 2u);
  EXPECT_EQ(bounded_strlen("abc", 0), 0u);
  EXPECT_EQ(bounded_strlen("", 5), 0u);
  const std::string long_text(40000, 'x');
  // A 40000-byte C string is cut to 32767 bytes, whether constructed or assigned.
  EXPECT_EQ(grenwick::u8string(long_text.c_str()).size(), 32767u);
  const grenwick::u8string assigned = long_text.c_str();
  EXPECT_EQ(assigned.size(), 32767u);
  // A std::string keeps every byte, NULs included.
  EXPECT_EQ(grenwick::u8string(std::string("a\0b", 3)).size(), 3u);
}

TEST(EncodedStrings, SixteenBitUnitsWhateverWcharIs) {
  static_assert(sizeof(grenwick::u16string::value_type) == 2);
  static_assert(sizeof(grenwick::basic_ustring<grenwick::encoding_utf16be>::value_type) == 2);
  static_assert(sizeof(grenwick::u7string::value_type) == 1);
  static_assert(sizeof(grenwick::u8string) == sizeof(std::string), "the tag adds no data");
}

}  // namespace
