// Paths: names, positions, [+], "@" and "..", with and without create mode.
#include <gtest/gtest.h>

#include <string>

#include "sorvane/model/node.h"
#include "support/node_tree.h"

namespace {

using namespace sorvane::_sorvane_intern;
using test_support::tree_text;

// {x:0, y:1, z:{k:null}, []:"brackets"}
class PathLookup : public ::testing::Test {
 protected:
  // The children are added in the order x, y, z, brackets, so the positions [0] to [3] reach them
  // in that order.
  PathLookup() {
    x = root.add_integer("x", 0, false);
    y = root.add_integer("y", 1, false);
    z = root.add_node("z");
    k = z->add_null("k");
    brackets = root.add_string("[]", "brackets");
  }
  node root;
  node *x, *y, *z, *k, *brackets;
};

// Without create mode, resolve_path only walks. Empty steps are skipped, "@" jumps to the root,
// and ".." goes to the parent, with the root staying at itself. A missing name, a bad position or
// a step below a scalar gives null.
TEST_F(PathLookup, FindsWithoutChangingTheDocument) {
  const std::string before = tree_text(root);
  // A bracket step allows leading spaces or tabs and one sign. Trailing characters and hex are
  // rejected. The number is negated modulo 2^32, so "[-4294967295]" becomes 1.
  const struct {
    node* from;
    const char* path;
    node* expected;
  } cases[] = {
      {&root, "", &root},
      {&root, "/", &root},
      {&root, "///", &root},
      {&root, "z/k", k},
      {&root, "z//k/", k},
      {&root, "/z/k", k},
      {k, "@", &root},
      {&root, "..", &root},
      {&root, "@/..", &root},
      {k, "../..", &root},
      {k, "../../z/k/@/y", y},
      {&root, "x/..", &root},
      {&root, "[1]", y},
      {&root, "[ 2]", z},
      {&root, "[\t3]", brackets},
      {&root, "[2 ]", nullptr},
      {&root, "[2x]", nullptr},
      {&root, "[0x1]", nullptr},
      {&root, "[]", brackets},  // two characters: a name
      {&root, "[+1]", y},
      {&root, "[-0]", x},
      {&root, "[-1]", nullptr},
      {&root, "[+]", nullptr},
      {&root, "[4]", nullptr},
      {&root, "[4294967295]", nullptr},
      {&root, "[4294967296]", nullptr},       // beyond 32 bits reads as 0xFFFFFFFF
      {&root, "[-4294967296]", nullptr},      // so does its negation
      {&root, "[-4294967295]", y},            // negated modulo 2^32: 1
      {&root, "[99999999999999999999]", nullptr},
      {&root, "[\xc2\xa0" "1]", nullptr},  // no-break space is no white space here
      {&root, "z/[0]", k},
      {&root, "z/[1]", nullptr},
      {&root, "x/[0]", nullptr},
      {&root, "missing", nullptr},
      {&root, "missing/..", nullptr},  // a failed step ends the walk
      {&root, "z/k/deeper", nullptr},
      {&root, "Z", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(c.from->resolve_path(c.path, false), c.expected) << c.path;
  // A null path returns the starting node even in create mode.
  EXPECT_EQ(root.resolve_path(nullptr, true), &root);
  // Comparing against before shows that none of the lookups changed the tree.
  EXPECT_EQ(tree_text(root), before);

  node empty;
  // Any position on a node without children gives null.
  EXPECT_EQ(empty.resolve_path("[0]", false), nullptr);
}

// In create mode, a missing name is added as a null member, and "[+]" appends a new element while
// turning its parent into an array. Each call appends again and never reuses an earlier element.
TEST(PathCreate, AppendsArrayElementsAndMembers) {
  node root;
  node* b = root.resolve_path("a/[+]/b", true);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->name(), "b");
  EXPECT_EQ(tree_text(root), "{a:[{b:null}]}");
  EXPECT_EQ(root.get_child("a")->kind(), type_nodes | flag_array);

  node* again = root.resolve_path("a/[+]/b", true);
  EXPECT_NE(again, b);
  EXPECT_EQ(tree_text(root), "{a:[{b:null},{b:null}]}");

  // Any bracket token opening with "[+" appends.
  EXPECT_EQ(root.resolve_path("a/[+5]", true)->parent(), root.get_child("a"));
  EXPECT_EQ(root.get_child("a")->size(), 3u);
}

// On an object or a scalar, "[+]" is skipped, and the walk stays on that node.
TEST(PathCreate, PlusOnAnObjectOrScalarHasNoEffect) {
  node root;
  node* o = root.add_node("o");
  node* kk = root.resolve_path("o/[+]/k", true);
  EXPECT_EQ(kk->parent(), o);
  node* x = root.add_integer("x", 4, false);
  EXPECT_EQ(root.resolve_path("x/[+]", true), x);
  EXPECT_EQ(tree_text(root), "{o:{k:null},x:4}");
}

// A name step on a scalar replaces its value with an object that holds the new null member.
TEST(PathCreate, NameStepTurnsAScalarIntoAnObject) {
  node root;
  root.add_integer("x", 4, false);
  node* created = root.resolve_path("x/new", true);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(tree_text(root), "{x:{new:null}}");
}

// Members created before the failing position stay in the tree, and q is left null.
TEST(PathCreate, KeepsWhatItMadeBeforeAFailingStep) {
  node root;
  EXPECT_EQ(root.resolve_path("p/q/[7]/r", true), nullptr);  // positions are never created
  EXPECT_EQ(tree_text(root), "{p:{q:null}}");
}

// A created name is cut to 32767 bytes. A later lookup of the same long name finds that node
// rather than adding a second one.
TEST(PathCreate, NamesAreCutAt32767Bytes) {
  node root;
  const std::string long_name(40000, 'n');
  node* made = root.resolve_path(long_name.c_str(), true);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->name(), long_name.substr(0, 32767));
  EXPECT_EQ(root.resolve_path(long_name.c_str(), false), made);
  EXPECT_EQ(root.size(), 1u);
}

}  // namespace
