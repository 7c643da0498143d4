// Node values: types, flags, setters, getters and the add operations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "sorvane/model/node.h"
#include "support/node_tree.h"

namespace {

using namespace sorvane::_sorvane_intern;
using grenwick::u8string;
using test_support::tree_text;

// get_integer returns this for a real it cannot truncate into a signed 64-bit integer. It is also
// the correct result for -2^63 itself, so in the table below both kinds of case expect the same
// number.
constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();

// A default-constructed node is the root: its kind is type_nodes plus flag_root, with no parent,
// no name and no children. The root flag survives a later change of type.
TEST(Node, RootIsAnEmptyObject) {
  node root;
  EXPECT_EQ(root.type(), type_nodes);
  EXPECT_EQ(root.kind(), type_nodes | flag_root);
  EXPECT_EQ(root.parent(), nullptr);
  EXPECT_TRUE(root.name().empty());
  EXPECT_EQ(root.size(), 0u);
  root.set_integer(3, false);  // any type later: still the root
  EXPECT_TRUE(root.has_flag(flag_root));
}

// Only the last argument of set_integer decides flag_hex. A set bit outlives set_real in kind(),
// but only an integer prints in hex.
TEST(Node, HexFlagFollowsOnlySetInteger) {
  node root;
  node* n = root.add_integer("i", 5, true);
  EXPECT_EQ(n->kind(), type_integer | flag_hex);
  n->set_string("s");
  n->set_integer(7, false);
  EXPECT_EQ(n->kind(), type_integer);

  n->set_integer(5, true);
  n->set_real(1.5);  // the bit stays, but a real is never hexadecimal
  EXPECT_EQ(n->kind(), type_real | flag_hex);
  n->set_integer(9, true);
  // A hexadecimal integer prints with the 0x prefix, so 9 becomes "0x9".
  EXPECT_EQ(tree_text(*n), "0x9");
}

// set_array and set_node keep the children when the node already holds nodes. Switching to null or
// a scalar drops the children and clears flag_array.
TEST(Node, SameTypeKeepsChildrenAndOtherTypesDropThem) {
  node root;
  node* o = root.add_node("o");
  o->add_integer("a", 1, false);
  o->add_string("b", "x");
  o->set_array();  // an object becomes an array, names kept
  EXPECT_EQ(o->kind(), type_nodes | flag_array);
  EXPECT_EQ(o->at(1)->name(), "b");
  o->set_node();  // same type: still an array
  // Array text omits member names, so a:1 and b:"x" print as [1,"x"].
  EXPECT_EQ(tree_text(*o), "[1,\"x\"]");

  o->set_null();
  EXPECT_EQ(o->kind(), type_null);  // children gone, array flag cleared
  o->set_array();
  EXPECT_EQ(tree_text(*o), "[]");

  // A second string setter replaces the first value. get_string with an empty default reads it
  // back.
  o->set_string("t");
  o->set_string("u");
  EXPECT_EQ(o->get_string(""), "u");
}

// Adding to a scalar turns it into an object that holds the new child. On an array, the flag stays
// and the given name is stored on the element.
TEST(Node, AddOnAScalarMakesItAnObject) {
  node root;
  node* b = root.add_boolean("b", true);
  node* child = b->add_integer("i", -4, false);
  EXPECT_EQ(tree_text(*b), "{i:-4}");
  EXPECT_EQ(child->parent(), b);

  node* arr = root.add_array("arr");
  arr->add_real("r", 0.5);  // an array keeps its flag and takes the named element
  EXPECT_EQ(arr->kind(), type_nodes | flag_array);
  EXPECT_EQ(arr->at(0)->name(), "r");
}

TEST(Node, AddOperationsGiveNamedChildrenInCallOrder) {
  node root;
  // Duplicate names are kept. The second k is added after the first and does not replace it.
  root.add_null("k");
  root.add_integer("k", 42, false);
  root.add_real("r", -2.5);
  root.add_boolean("t", true);
  root.add_string("s", "v");
  root.add_node("o");
  root.add_array("a");
  EXPECT_EQ(tree_text(root), "{k:null,k:42,r:-2.5,t:true,s:\"v\",o:{},a:[]}");
  for (unsigned i = 0; i < root.size(); ++i) EXPECT_EQ(root.at(i)->parent(), &root);
}

// The length constructor keeps all 11 bytes, including the embedded zero and bytes that are not
// valid UTF-8. Name and value come back unchanged, with no escaping applied.
TEST(Node, StringsAreStoredByteForByte) {
  const u8string raw(std::string("a\0\xff\xc3(\\u0041", 11));
  node root;
  node* s = root.add_string(raw, raw);
  EXPECT_EQ(s->name(), raw);
  EXPECT_EQ(s->get_string(""), raw);
}

// A getter answers with the node's value only for its own type, except that integer and real
// convert both ways (7 gives 7.0, and 2.5 gives 2). Every other type returns the default passed
// in.
TEST(Node, GettersAnswerTheDefaultForOtherTypes) {
  node root;
  node* i = root.add_integer("i", 7, false);
  node* r = root.add_real("r", 2.5);
  node* b = root.add_boolean("b", false);
  node* s = root.add_string("s", "x");
  node* z = root.add_null("z");
  node* o = root.add_node("o");

  struct row {
    node* n;
    std::int64_t integer;
    double real;
    bool boolean;
    const char* string;
  };
  const row rows[] = {
      {i, 7, 7.0, true, "d"},   {r, 2, 2.5, true, "d"},   {b, -1, -1.0, false, "d"},
      {s, -1, -1.0, true, "x"}, {z, -1, -1.0, true, "d"}, {o, -1, -1.0, true, "d"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(tree_text(*c.n));
    EXPECT_EQ(c.n->get_integer(-1), c.integer);
    EXPECT_EQ(c.n->get_real(-1.0), c.real);
    EXPECT_EQ(c.n->get_boolean(true), c.boolean);
    EXPECT_EQ(c.n->get_string("d"), c.string);
  }
  i->set_integer(0, false);
  // An integer 0 still yields the default true, so no integer-to-boolean conversion takes place.
  EXPECT_TRUE(i->get_boolean(true));  // an integer is no boolean
}

// get_integer truncates a real toward zero. Anything outside [-2^63, 2^63), an infinity or NaN
// gives int64_min.
TEST(Node, IntegerOfARealTruncatesOrGivesTheMinimum) {
  const struct {
    double real;
    std::int64_t integer;
  } cases[] = {
      {2.9, 2},
      {-2.9, -2},
      {-7.9, -7},
      {-0.5, 0},
      {9223372036854774784.0, 9223372036854774784},  // the largest double below 2^63
      {-9223372036854775808.0, int64_min},           // -2^63 itself is in range
      {9223372036854775808.0, int64_min},            // 2^63
      {1e300, int64_min},
      {-1e300, int64_min},
      {std::numeric_limits<double>::infinity(), int64_min},
      {-std::numeric_limits<double>::infinity(), int64_min},
      {std::nan(""), int64_min},
  };
  // One node is reused for every case, and set_real replaces its value each round.
  node root;
  node* n = root.add_real("r", 0);
  for (const auto& c : cases) {
    n->set_real(c.real);
    EXPECT_EQ(n->get_integer(0), c.integer) << c.real;
  }
}

// A default node_content holds null. Its typed accessors throw node_error with the exact messages
// checked here.
TEST(Node, GuardedAccessThrowsNodeError) {
  node_content content;  // null
  try {
    (void)content.string_value();
    FAIL() << "no exception";
  } catch (const sorvane::node_error& e) {
    EXPECT_STREQ(e.what(), "node is not an string");
  }
  try {
    (void)content.nodes();
    FAIL() << "no exception";
  } catch (const sorvane::node_error& e) {
    EXPECT_STREQ(e.what(), "node is not an nodes type");
  }
  EXPECT_THROW(content.create_value(type_nodes), sorvane::node_error);
  EXPECT_THROW(content.destroy_value(type_string), sorvane::node_error);
  // Both create_value and destroy_value throw on the null content, and the kind stays type_null.
  EXPECT_EQ(content.kind, type_null);
}

// node_error keeps at most 32767 bytes of its message, so a 40000-byte message comes back as its
// first 32767. A copy returns the same text.
TEST(Node, NodeErrorKeepsAtMost32767Bytes) {
  const std::string long_message(40000, 'm');
  const sorvane::node_error e(long_message.c_str());
  EXPECT_EQ(std::string(e.what()), long_message.substr(0, 32767));
  const sorvane::node_error copy(e);
  EXPECT_STREQ(copy.what(), e.what());
}

}  // namespace
