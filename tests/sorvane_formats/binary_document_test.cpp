// The binary document format: the layout byte for byte, an independent
// reader (Python) over our files, round trips, and hostile files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

#include "sorvane/formats/binary_document.h"
#include "support/binary_document_check.h"
#include "support/files.h"
#include "support/json_reference_grammar.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/typed_tree.h"

namespace {

using namespace sorvane::_sorvane_intern;

// Every document starts with these eight bytes. The "broken" cases below change them one field at
// a time, and each change must be refused.
const std::string header("\x2F\x4F\x8F\x08\x01\x00\x00\x00", 8);

// Writes the value as eight little-endian bytes of its two's complement. For example le64(0x205)
// is 05 02 then six zero bytes, and le64(-1) is eight 0xff bytes.
std::string le64(std::int64_t v) {
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) s[i] = static_cast<char>(static_cast<std::uint64_t>(v) >> (8 * i));
  return s;
}

// Two lowercase hex digits per byte, for example "list" gives "6c697374". The Python reader prints
// names and strings in this form.
std::string hex(std::string_view s) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

TEST(BinaryDocument, LaysOutRecordsAsDocumented) {
  node_ptr_t empty(new node());
  // The root record has no name field: a descriptor word, then the child count. The low byte of a
  // descriptor follows the kind order in expected_lines (5 object, 4 string, 1 integer). The
  // higher bits match the flags seen in these tests: 0x200 root, 0x400 array element, 0x800 hex,
  // 0x100 array.
  EXPECT_EQ(write_binary_document(empty.get()), header + le64(0x205) + le64(0));

  node_ptr_t root(new node());
  root->add_integer("a", 255, true);
  // A named record is laid out as descriptor, name length, name bytes, then the value: here the
  // integer 255 as one word.
  EXPECT_EQ(write_binary_document(root.get()), header + le64(0x205) + le64(1) + le64(0x801) + le64(1) + "a" + le64(255));
  // The size passed in is 8 + 8 * 5 + 1 = 49, exactly the bytes written (header, five words, one
  // name byte). So the reader needs nothing past the record.
  const node_ptr_t back = read_binary_document(write_binary_document(root.get()).data(), 8 + 8 * 5 + 1);
  ASSERT_TRUE(back);
  EXPECT_EQ(test_support::typed_tree_text(*back), "{a=x:ff}");

  node_ptr_t mixed(new node());
  node* list = mixed->add_array("l");
  list->add_string("", "s");
  list->add_boolean("", true);
  mixed->add_real("r", -2.25);
  // Array elements carry no name. The string element is its length and bytes, and true is the
  // single byte 0xFF. The real -2.25 is two words: the fraction times 10^15 (-250000000000000),
  // then the whole part (-2).
  EXPECT_EQ(write_binary_document(mixed.get()),
            header + le64(0x205) + le64(2) + le64(0x105) + le64(1) + "l" + le64(2) + le64(0x404) + le64(1) + "s" +
                le64(0x403) + "\xFF" + le64(0x2) + le64(1) + "r" + le64(-250000000000000) + le64(-2));
  // Null: kind 0 alone, and a null root survives the round trip.
  node_ptr_t null_root(new node());
  null_root->set_null();
  const std::string bytes = write_binary_document(null_root.get());
  // A null root is its descriptor alone, with no count after it.
  EXPECT_EQ(bytes, header + le64(0x200));
  const node_ptr_t null_back = read_binary_document(bytes.data(), bytes.size());
  ASSERT_TRUE(null_back);
  EXPECT_EQ(null_back->type(), type_null);
  // Reading the bytes back gives a null node that still carries the root flag.
  EXPECT_TRUE(null_back->has_flag(flag_root));
}

// Because of the fraction-times-10^15 layout, digits past the fifteenth decimal place are lost
// toward zero (1e-16 gives 0, 2.5e-15 gives 2e-15), and 3.14159 does not come back exactly. A
// whole part beyond int64, infinity and NaN all read back as -2^63.
TEST(BinaryDocument, RealsKeepFifteenDecimalPlaces) {
  const struct {
    double value, back;
  } reals[] = {
      {1.5, 1.5},     {-2.25, -2.25}, {0.1, 0.1},        {0.3, 0.3},
      {1e-16, 0.0},   {2.5e-15, 2e-15}, {3.14159, 3.141589999999999},
      {1e20, -9223372036854775808.0},
      {std::numeric_limits<double>::infinity(), -9223372036854775808.0},
      {std::numeric_limits<double>::quiet_NaN(), -9223372036854775808.0},
  };
  for (const auto& r : reals) {
    node_ptr_t root(new node());
    root->add_real("r", r.value);
    const std::string bytes = write_binary_document(root.get());
    const node_ptr_t back = read_binary_document(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->at(0)->get_real(0), r.back) << r.value;
  }
}

// What the Python reader prints for a tree, made from the tree.
void expected_lines(const node& n, unsigned depth, std::string& out) {
  // Indexed by the node's type value, so types 0 to 5 must keep this order.
  static const char* kinds[] = {"null", "integer", "real", "boolean", "string", "object"};
  const node* parent = n.parent();
  const bool element = parent && parent->type() == type_nodes && parent->has_flag(flag_array);
  const bool root = n.has_flag(flag_root);
  std::string kind = kinds[n.type()];
  if (n.type() == type_nodes && n.has_flag(flag_array)) kind = "array";
  // The letters are r for root, e for array element and x for hex integer. "-" stands in when a
  // node has none of them.
  std::string flags = std::string(root ? "r" : "") + (element ? "e" : "") +
                      (n.type() == type_integer && n.has_flag(flag_hex) ? "x" : "");
  if (flags.empty()) flags = "-";
  std::string value;
  switch (n.type()) {
    case type_integer: value = std::to_string(n.get_integer(0)); break;
    case type_real: {
      const double d = n.get_real(0);
      // A real is printed as the hex of its eight in-memory bytes, so Python has to decode the
      // same bytes to match.
      value = hex(std::string(reinterpret_cast<const char*>(&d), 8));
      break;
    }
    case type_boolean: value = n.get_boolean(false) ? "true" : "false"; break;
    case type_string: value = hex(n.get_string({})); break;
    case type_nodes: value = std::to_string(n.size()); break;
    default: break;
  }
  // Roots and elements print no name. Trailing spaces are then trimmed, so a null root becomes "0
  // null r".
  std::string line = std::to_string(depth) + " " + kind + " " + flags + " " + (root || element ? "" : hex(n.name())) +
                     " " + value;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  out += line + "\n";
  // Children follow their parent depth-first, one level deeper, in the same order as the file.
  for (unsigned i = 0; i < n.size(); ++i) expected_lines(*n.at(i), depth + 1, out);
}

TEST(BinaryDocument, AnIndependentReaderDecodesOurFiles) {
  test_support::temp_dir dir;
  node_ptr_t root(new node());
  root->add_integer("int", -42, false);
  root->add_integer("hex", -1, true);
  root->add_real("real", 0.3);
  root->add_real("big", 123456.75);
  root->add_boolean("yes", true);
  root->add_boolean("no", false);
  root->add_string("text", "caf\xC3\xA9 \\u0041 \"q\"");
  root->add_null("nothing");
  node* list = root->add_array("list");
  list->add_integer("", 1, false);
  list->add_node("")->add_string("inner", "");
  list->add_array("");
  root->add_node("")->add_null("\xE2\x82\xAC");
  const std::string path = dir / "doc.bin";
  ASSERT_TRUE(save_binary_document(root.get(), path.c_str()));
  // The reader sees the values as the tree holds them after a load.
  const node_ptr_t loaded = load_binary_document(path.c_str());
  ASSERT_TRUE(loaded);
  // exact_tree_text checks that the loaded tree equals the tree that was built, before Python's
  // view is compared with it.
  EXPECT_EQ(test_support::exact_tree_text(*loaded), test_support::exact_tree_text(*root));
  std::string expected;
  expected_lines(*loaded, 0, expected);
  const auto python = test_support::run_program({"/usr/bin/python3", TEST_SCRIPTS_DIR "/binary_document.py", path});
  EXPECT_EQ(python.exit_code, 0);
  EXPECT_EQ(python.out, expected);
  // A member saved alone is a record with its name.
  const std::string member_path = dir / "member.bin";
  ASSERT_TRUE(save_binary_document(list, member_path.c_str()));
  const auto member = test_support::run_program({"/usr/bin/python3", TEST_SCRIPTS_DIR "/binary_document.py", member_path});
  // The first line is depth 0, kind array, no flags, the name "list" in hex, and 3 children.
  EXPECT_EQ(member.out.substr(0, member.out.find('\n')), "0 array - " + hex("list") + " 3");
  const node_ptr_t member_back = load_binary_document(member_path.c_str());
  ASSERT_TRUE(member_back);
  EXPECT_EQ(member_back->name(), "list");
  EXPECT_EQ(test_support::typed_tree_text(*member_back), "[i:1,{inner=s:},[]]");
}

// The reader's lines with the flags and name of the first record left out.
std::string without_top_flags(const std::string& lines) {
  // The search starts at index 2 to skip the space after the single-digit depth 0. The flags and
  // name fields of the first line are cut out. For example "0 array - 6c697374 3" becomes "0 array
  // 3".
  const std::size_t kind_end = lines.find(' ', 2);
  const std::size_t flags_end = lines.find(' ', kind_end + 1);
  const std::size_t name_end = lines.find(' ', flags_end + 1);
  return lines.substr(0, kind_end) + lines.substr(name_end);
}

// The fixtures (also the binary fuzzer's seeds) and any regression files the
// fuzzer left: the shared check holds, and each document the reader builds
// is what the independent reader sees.
TEST(BinaryDocument, FixturesPassTheCheckAndTheIndependentReader) {
  int documents = 0;
  for (const char* folder : {"/sorvane/binary", "/sorvane/regress/binary"}) {
    const std::string dir = std::string(TEST_DATA_DIR) + folder;
    // A missing folder is skipped, for example when the fuzzer left no regression files.
    if (!std::filesystem::exists(dir)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::string path = entry.path().string();
      const std::string bytes = test_support::read_file(path);
      // An empty string means the shared check found nothing. It runs on every file, including
      // files the reader refuses.
      EXPECT_EQ(test_support::check_binary_read(bytes.data(), bytes.size()), "") << path;
      const node_ptr_t root = read_binary_document(bytes.data(), bytes.size());
      // Refused files count toward neither the comparison nor the minimum below.
      if (!root) continue;
      ++documents;
      std::string expected;
      expected_lines(*root, 0, expected);
      const auto python = test_support::run_program({"/usr/bin/python3", TEST_SCRIPTS_DIR "/binary_document.py", path});
      // A loaded root is a root whatever the record said: its flags and name
      // are not compared.
      EXPECT_EQ(without_top_flags(python.out), without_top_flags(expected)) << path;
    }
  }
  // Guards against the fixtures being silently absent, which would make the loop test nothing.
  EXPECT_GE(documents, 4);
}

TEST(BinaryDocument, RefusesBrokenFilesAndTrustsNoLength) {
  node_ptr_t root(new node());
  root->add_string("s", "abc");
  const std::string good = write_binary_document(root.get());
  // The header plus the object-root descriptor. Most broken cases build on this and then give a
  // bad count or a bad child record.
  const std::string root_head = header + le64(0x205);
  const struct {
    const char* what;
    std::string bytes;
  } broken[] = {
      {"one byte short", good.substr(0, good.size() - 1)},
      {"empty", ""},
      {"header only", header},
      {"wrong magic", "\x2F\x4F\x8E" + good.substr(3)},
      {"header length", good.substr(0, 3) + "\x07" + good.substr(4)},
      {"version 2", good.substr(0, 4) + std::string("\x02\x00", 2) + good.substr(6)},
      {"reserved set", good.substr(0, 6) + std::string("\x01\x00", 2) + good.substr(8)},
      {"negative descriptor", header + le64(std::numeric_limits<std::int64_t>::min() | 0x205) + le64(0)},
      {"string of 2^40 bytes", root_head + le64(1) + le64(4) + le64(1) + "s" + le64(std::int64_t(1) << 40) + "abc"},
      {"string longer than the rest", root_head + le64(1) + le64(4) + le64(1) + "s" + le64(4) + "abc"},
      {"name longer than the rest", root_head + le64(1) + le64(0) + le64(100) + "s"},
      {"negative child count", root_head + le64(-1)},
      {"child count beyond the bytes", root_head + le64(3) + le64(0) + le64(0)},
      {"huge child count", root_head + le64(std::numeric_limits<std::int64_t>::max())},
      {"null root expects nothing more, the object root a count", header + le64(0x205)},
  };
  // Every case, including the header plus a root descriptor with no count, must be refused and
  // yield no tree.
  for (const auto& b : broken)
    EXPECT_FALSE(read_binary_document(b.bytes.data(), b.bytes.size())) << b.what;

  // Inputs the reader accepts, and the tree each one builds. Unknown kind 6 gives a null child,
  // and 0x01 and 0x7F both read as true. A name length of -5 or a string length of -1 reads as
  // empty, and bytes after the record are not looked at.
  const struct {
    const char* what;
    std::string bytes;
    const char* tree;
  } odd[] = {
      {"unknown kind: a null child, no value read", root_head + le64(1) + le64(6) + le64(1) + "u", "{u=null}"},
      {"boolean 01 and 7f are true", root_head + le64(2) + le64(3) + le64(1) + "a" + "\x01" + le64(3) + le64(1) + "b" + "\x7F",
       "{a=true,b=true}"},
      {"negative and zero lengths are empty", root_head + le64(2) + le64(4) + le64(-5) + le64(-1) + le64(4) + le64(0) + le64(0),
       "{=s:,=s:}"},
      {"bytes after the record are ignored", good + "trailing", "{s=s:abc}"},
  };
  for (const auto& o : odd) {
    const node_ptr_t back = read_binary_document(o.bytes.data(), o.bytes.size());
    ASSERT_TRUE(back) << o.what;
    EXPECT_EQ(test_support::typed_tree_text(*back), o.tree) << o.what;
  }
}

TEST(BinaryDocument, SavesBesideTheTargetAndKeepsTheOldFileOnFailure) {
  test_support::temp_dir dir;
  const std::string path = dir / "doc.bin";
  test_support::write_file(path, "old");
  node_ptr_t too_deep(new node());
  node* n = too_deep.get();
  for (int i = 1; i <= 1000; ++i) n = n->add_array("");
  // A chain of 1000 nested arrays makes the save fail. The file's earlier "old" contents must stay
  // as they were.
  EXPECT_FALSE(save_binary_document(too_deep.get(), path.c_str()));
  EXPECT_EQ(test_support::read_file(path), "old");
  // A target inside a folder that does not exist also fails.
  EXPECT_FALSE(save_binary_document(too_deep.get(), (dir / "missing/doc.bin").c_str()));
  node_ptr_t doc(new node());
  doc->add_integer("a", 1, false);
  // The same path widened char by char exercises the char16_t overloads of save and load.
  const std::u16string wide(path.begin(), path.end());
  ASSERT_TRUE(save_binary_document(doc.get(), wide.c_str()));
  const node_ptr_t back = load_binary_document(wide.c_str());
  ASSERT_TRUE(back);
  EXPECT_EQ(test_support::typed_tree_text(*back), "{a=i:1}");
  // Loading a file that does not exist yields no tree.
  EXPECT_FALSE(load_binary_document((dir / "absent.bin").c_str()));
}

}  // namespace
