// The text writer: layout, number forms, names of saved members, stored text
// that cannot break the quotes, the nesting limit, and saves that keep the
// old file on failure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "sorvane/formats/json_reader.h"
#include "sorvane/formats/json_writer.h"
#include "support/files.h"
#include "support/json_reference_grammar.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

using namespace sorvane::_sorvane_intern;

std::string text_of(const node* n, bool compact) {
  std::string out;
  EXPECT_EQ(write_node(out, n, compact, 0), 0);
  return out;
}

// The example document: a 1, b [1, 2, {x null}], c {}, d "s".
node_ptr_t example() {
  node_ptr_t root(new node());
  root->add_integer("a", 1, false);
  node* b = root->add_array("b");
  b->add_integer("", 1, false);
  b->add_integer("", 2, false);
  b->add_node("")->add_null("x");
  root->add_node("c");
  root->add_string("d", "s");
  return root;
}

TEST(JsonWriter, LaysOutIndentedAndCompact) {
  const node_ptr_t root = example();
  EXPECT_EQ(text_of(root.get(), false),
            "{\n  \"a\": 1,\n  \"b\": [1,2,{\n    \"x\": null\n  }],\n  \"c\": {},\n  \"d\": \"s\"\n}");
  EXPECT_EQ(text_of(root.get(), true), R"({"a":1,"b":[1,2,{"x":null}],"c":{},"d":"s"})");
  node_ptr_t empty(new node());
  EXPECT_EQ(text_of(empty.get(), false), "{}");
  node_ptr_t nested(new node());
  node* outer = nested->add_array("n");
  outer->add_array("")->add_integer("", 1, false);
  outer->add_array("");
  EXPECT_EQ(text_of(nested.get(), false), "{\n  \"n\": [[1],[]]\n}");
}

TEST(JsonWriter, WritesNumbersThatReadBackAsTheSameValueAndKind) {
  const struct {
    double value;
    const char* text;
  } reals[] = {
      {0.1, "0.1"},         {-2.5, "-2.5"},       {1e20, "1e+20"},
      {2.0, "2.0"},         {1234567.0, "1234567.0"}, {-0.0, "-0.0"},
      {100000.0, "1e+05"},  {0.0001, "1e-04"},    {5e-324, "5e-324"},
      {std::numeric_limits<double>::infinity(), "+INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
      {std::numeric_limits<double>::quiet_NaN(), "+NAN"},
      {-std::numeric_limits<double>::quiet_NaN(), "-NAN"},
  };
  for (const auto& r : reals) {
    node_ptr_t root(new node());
    root->add_real("r", r.value);
    const std::string text = text_of(root.get(), true);
    EXPECT_EQ(text, std::string("{\"r\":") + r.text + "}");
    const node_ptr_t back = parse_json(text.data(), text.data() + text.size());
    const node* v = back->at(0);
    ASSERT_EQ(v->type(), type_real) << r.text;
    const double got = v->get_real(0);
    if (std::isnan(r.value)) {
      EXPECT_TRUE(std::isnan(got) && std::signbit(got) == std::signbit(r.value)) << r.text;
    } else {
      EXPECT_EQ(std::memcmp(&got, &r.value, sizeof got), 0) << r.text;
    }
  }
  node_ptr_t root(new node());
  root->add_integer("a", 0, true);
  root->add_integer("b", 255, true);
  root->add_integer("c", -1, true);
  root->add_integer("d", 255, false);
  root->add_integer("e", std::numeric_limits<std::int64_t>::min(), false);
  const std::string text = text_of(root.get(), true);
  EXPECT_EQ(text, R"({"a":$0,"b":$ff,"c":$ffffffffffffffff,"d":255,"e":-9223372036854775808})");
  const node_ptr_t back = parse_json(text.data(), text.data() + text.size());
  EXPECT_EQ(test_support::exact_tree_text(*back), test_support::exact_tree_text(*root));
}

TEST(JsonWriter, SavedMemberLoadsAsADocument) {
  const node_ptr_t root = example();
  const node* b = root->at(1);
  const node* inner = b->at(2);
  EXPECT_EQ(text_of(inner, true), R"({"x":null})");
  EXPECT_EQ(text_of(b, true), R"([1,2,{"x":null}])");
  node_ptr_t doc(new node());
  node* member = doc->add_node("m");
  member->add_integer("k", 7, false);
  const std::string text = text_of(member, false);
  EXPECT_EQ(text, "{\n  \"k\": 7\n}");
  EXPECT_NO_THROW(parse_json(text.data(), text.data() + text.size()));
}

TEST(JsonWriter, StoredTextCannotEndTheQuotes) {
  const struct {
    const char* stored;
    const char* written;
  } cases[] = {
      {R"(plain)", R"("plain")"},
      {R"(a"b)", R"("a\"b")"},
      {R"(a\"b)", R"("a\"b")"},            // already escaped: unchanged
      {R"(a\\"b)", R"("a\\\"b")"},         // the quote behind an even run
      {R"(end\)", R"("end\\")"},           // an odd final run is completed
      {R"(end\\)", R"("end\\")"},
      {R"(\u0041\n\x41)", R"("\u0041\n\x41")"},
      {R"(",{"x":1})", R"("\",{\"x\":1}")"},
      // Longer texts are searched eight bytes at a time: runs across words.
      {R"(abcdefg\"hijklmno")", R"("abcdefg\"hijklmno\"")"},
      {R"(abcdefgh\\"ijklmnop\)", R"("abcdefgh\\\"ijklmnop\\")"},
      // A quote in the last word, which overlaps the word before it.
      {R"(abcdefghi"jk)", R"("abcdefghi\"jk")"},
      {R"(abcdefghijklmno")", R"("abcdefghijklmno\"")"},
      {R"(abcdefghij\\\)", R"("abcdefghij\\\\")"},
      {R"(a"b\"c\\"d"e\\\"f"g"h"i)", R"("a\"b\"c\\\"d\"e\\\"f\"g\"h\"i")"},
  };
  for (const auto& c : cases) {
    node_ptr_t root(new node());
    root->add_string(c.stored, c.stored);
    const std::string text = text_of(root.get(), true);
    EXPECT_EQ(text, std::string("{") + c.written + ":" + c.written + "}");
    const node_ptr_t back = parse_json(text.data(), text.data() + text.size());
    ASSERT_EQ(back->size(), 1u) << c.stored;
    EXPECT_EQ(back->at(0)->get_string({}), std::string(c.written).substr(1, std::strlen(c.written) - 2));
  }
}

// Short texts are copied and searched a word at a time, longer ones by the
// search: a lone quote at every offset of every length, and a final
// backslash, get their escape in names, values and elements alike.
TEST(JsonWriter, EscapesAQuoteAtEveryOffsetOfEveryLength) {
  for (std::size_t length = 1; length <= 40; ++length) {
    std::vector<std::pair<std::string, std::string>> cases;  // stored, written between the quotes
    for (std::size_t at = 0; at < length; ++at) {
      std::string stored(length, 'x');
      stored[at] = '"';
      cases.emplace_back(stored, stored.substr(0, at) + "\\\"" + stored.substr(at + 1));
    }
    const std::string ending = std::string(length - 1, 'x') + "\\";
    cases.emplace_back(ending, ending + "\\");
    cases.emplace_back(std::string(length, 'x'), std::string(length, 'x'));
    for (const auto& [stored, written] : cases) {
      node_ptr_t root(new node());
      root->add_string(stored, stored);
      root->add_array("a")->add_string("", stored);
      const std::string quoted = "\"" + written + "\"";
      EXPECT_EQ(text_of(root.get(), true), "{" + quoted + ":" + quoted + ",\"a\":[" + quoted + "]}") << stored;
    }
  }
}

// Deep objects, whose indentation outgrows the prepared runs of blanks, are
// laid out as Python's json lays them out with two-blank steps.
TEST(JsonWriter, IndentsDeepObjectsAsPythonDoes) {
  node_ptr_t root(new node());
  node* n = root.get();
  for (int level = 0; level < 40; ++level) {
    n->add_integer("n", level, false);
    n->add_string("s", std::string(level % 5, 'v'));
    n->add_node("empty");
    n = n->add_node("deeper");
  }
  n->add_boolean("last", true);
  const std::string ours = text_of(root.get(), false);
  const test_support::program_result python = test_support::run_program(
      {"/usr/bin/python3", "-c",
       "import json, sys; sys.stdout.write(json.dumps(json.load(sys.stdin), indent=2, ensure_ascii=False))"},
      ours);
  ASSERT_EQ(python.exit_code, 0);
  EXPECT_EQ(ours, python.out);
  EXPECT_NE(ours.find(std::string(82, ' ') + "\"last\": true"), std::string::npos);
}

// A root with depth - 1 arrays nested below it.
node_ptr_t nested(unsigned depth) {
  node_ptr_t root(new node());
  node* n = root.get();
  for (unsigned i = 1; i < depth; ++i) n = n->add_array("a");
  return root;
}

// Text that fills the writer's buffer several times over: members of every
// kind, multi-byte text and quotes to escape at every offset, one string
// longer than the buffer.
node_ptr_t long_document() {
  node_ptr_t root(new node());
  node* items = root->add_array("items");
  for (int i = 0; i < 4000; ++i) {
    node* item = items->add_node("");
    item->add_string("t\u00e4xt", std::string(i % 23, 'a') + "Gr\u00fc\u00dfe \u6f22\u5b57 \U0001F600 \"q\" " + std::to_string(i));
    item->add_integer("n", (i - 2000) * 7919, false);
    item->add_real("r", i / 7.0);
    item->add_boolean("b", i % 2 == 0);
    item->add_null("z");
    item->add_array("e");
    item->add_array("l")->add_array("")->add_integer("", i, false);
  }
  std::string huge;
  while (huge.size() < 2 * grenwick::text_output::capacity) huge += "\u00e4\"\\\\\\\\x";
  root->add_string("huge", huge);
  return root;
}

using test_support::folder_entries;

// Saved a buffer at a time, the file holds exactly the whole text in every
// encoding and layout, and Python's json reads the same document from each.
TEST(JsonWriter, SavesLongTextsAsTheWholeTextInEveryEncoding) {
  const node_ptr_t root = long_document();
  test_support::temp_dir dir;
  std::vector<std::string> args = {"/usr/bin/python3", std::string(TEST_SCRIPTS_DIR) + "/json_judge.py", "same",
                                   dir / "whole.21.json"};
  for (bool compact : {true, false}) {
    std::string text;
    ASSERT_EQ(write_node(text, root.get(), compact, 0), 0);
    ASSERT_GT(text.size(), 4 * grenwick::text_output::capacity);
    grenwick::text_file whole;
    whole.content = text;
    for (grenwick::encoding_t e = 0; e <= grenwick::encoding_unknown; ++e) {
      const std::string tail = "." + std::to_string(e) + std::to_string(compact) + ".json";
      ASSERT_EQ(grenwick::write_text_file((dir / ("whole" + tail)).c_str(), whole, e, true), 1);
      ASSERT_TRUE(save_document(root.get(), (dir / ("saved" + tail)).c_str(), compact, e));
      EXPECT_EQ(test_support::read_file(dir / ("saved" + tail)), test_support::read_file(dir / ("whole" + tail)))
          << e << " " << compact;
      args.push_back(dir / ("saved" + tail));
    }
  }
  const test_support::program_result judged = test_support::run_program(args);
  EXPECT_EQ(judged.exit_code, 0) << judged.out;
}

TEST(JsonWriter, RefusesTreesDeeperThanTheLimitAndSavesNothing) {
  const node_ptr_t deepest = nested(1000);
  std::string out;
  ASSERT_EQ(write_node(out, deepest.get(), true, 0), 0);
  EXPECT_NO_THROW(parse_json(out.data(), out.data() + out.size()));

  const node_ptr_t too_deep = nested(1001);
  out = "kept";
  EXPECT_EQ(write_node(out, too_deep.get(), true, 0), -1);
  EXPECT_EQ(out, "kept");

  test_support::temp_dir dir;
  const std::string path = dir.path() + "/doc.json";
  test_support::write_file(path, "old");
  EXPECT_FALSE(save_document(too_deep.get(), path.c_str(), true, grenwick::encoding_utf8));
  EXPECT_EQ(test_support::read_file(path), "old");

  // Refused only after buffers of text went to the new file: that file goes,
  // the old one stays, in every encoding.
  const node_ptr_t late = long_document();
  node* n = late->add_array("deep");
  for (unsigned i = 2; i < 1001; ++i) n = n->add_array("");
  for (grenwick::encoding_t e = 0; e <= grenwick::encoding_unknown; ++e) {
    EXPECT_FALSE(save_document(late.get(), path.c_str(), false, e)) << e;
    EXPECT_EQ(test_support::read_file(path), "old");
    EXPECT_EQ(folder_entries(dir.path()), "doc.json;");
  }
}

TEST(JsonWriter, SavesBehindTheMarkOrReportsFailure) {
  test_support::temp_dir dir;
  const std::string path = dir.path() + "/doc.json";
  node_ptr_t root(new node());
  root->add_integer("a", 1, false);
  ASSERT_TRUE(save_document(root.get(), path.c_str(), true, grenwick::encoding_utf8));
  EXPECT_EQ(test_support::read_file(path), "\xEF\xBB\xBF{\"a\":1}");
  const node_ptr_t back = load_document(path.c_str());
  EXPECT_EQ(test_support::exact_tree_text(*back), test_support::exact_tree_text(*root));

  const std::string path16 = dir / "doc16.json";
  const std::u16string wide(path16.begin(), path16.end());
  ASSERT_TRUE(save_document(root.get(), wide.c_str(), false, grenwick::encoding_utf16be));
  EXPECT_EQ(test_support::read_file(path16).substr(0, 4), std::string("\xFE\xFF\0{", 4));
  const node_ptr_t back16 = load_document(wide.c_str());
  EXPECT_EQ(test_support::exact_tree_text(*back16), test_support::exact_tree_text(*root));
  const std::string missing = dir.path() + "/no/such/folder/doc.json";
  EXPECT_FALSE(save_document(root.get(), missing.c_str(), true, grenwick::encoding_utf8));
  EXPECT_FALSE(save_document(nullptr, path.c_str(), true, grenwick::encoding_utf8));
}

// Every text of up to five bytes from the bytes escapes turn on, as a value
// and as a name: the writer writes it exactly when the reader takes it as
// written (an odd final run of backslashes completed), and then writes
// exactly that text.
TEST(JsonWriter, WritesATextExactlyWhenTheReaderTakesIt) {
  const std::string alphabet = "\\xX7f8g";
  std::vector<std::string> texts = {""};
  for (std::size_t from = 0; texts[from].size() < 5; ++from)
    for (char c : alphabet) texts.push_back(texts[from] + c);
  std::size_t refused = 0;
  for (const std::string& text : texts) {
    const std::size_t kept = text.find_last_not_of('\\');
    const std::size_t run = kept == std::string::npos ? text.size() : text.size() - 1 - kept;
    const std::string written = run % 2 != 0 ? text + '\\' : text;
    for (bool as_name : {false, true}) {
      const std::string hand =
          as_name ? "{\"" + written + "\":1}" : "{\"k\":\"" + written + "\"}";
      bool reads = true;
      try {
        parse_json(hand.data(), hand.data() + hand.size());
      } catch (const std::logic_error&) {
        reads = false;
      }
      node_ptr_t root(new node());
      if (as_name)
        root->add_integer(text, 1, false);
      else
        root->add_string("k", text);
      std::string out;
      const bool writes = write_node(out, root.get(), true, 0) == 0;
      EXPECT_EQ(writes, reads) << text << (as_name ? " as a name" : "");
      if (writes) {
        EXPECT_EQ(out, hand);
      }
      refused += !writes;
    }
  }
  EXPECT_GT(refused, 0u);
}

}  // namespace
