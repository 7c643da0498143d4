// The hand-written parser against expectations of the dialect, and against
// the reference grammar on the same cases.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "sorvane/formats/json_reader.h"
#include "support/files.h"
#include "support/node_tree.h"
#include "support/json_reference_grammar.h"
#include "support/temp_dir.h"
#include "support/typed_tree.h"

namespace {

using namespace sorvane::_sorvane_intern;
using namespace std::string_literals;

// The tree's description, or "error:" and the error text.
std::string outcome(const std::string& text) {
  try {
    return test_support::typed_tree_text(*parse_json(text.data(), text.data() + text.size()));
  } catch (const std::logic_error& e) {
    return std::string("error:") + e.what();
  }
}

struct parse_case {
  std::string text;
  std::string expected;
};

const std::string failed = "error:JSON parsing failed at: ";

const parse_case parse_cases[] = {
    // The document is one object, nothing after its brace.
    {"{}", "{}"},
    {" \n\t\r\v\f{}", "{}"},
    {"{} x", failed + "x"},
    {"{}\n", failed},
    {"{} ", failed},
    {"", failed},
    {"[1]", failed + "[1]"},
    {"1", failed + "1"},
    {"\"a\"", failed + "\"a\""},
    {"\xEF\xBB\xBF{}", failed + "\xEF\xBB\xBF{}"},
    // Quoted text keeps its bytes, blanks at both ends included.
    {"{\" a b \": \"  x  y \"}", "{ a b =s:  x  y }"},
    {"{\"a\":\"   \"}", "{a=s:   }"},
    {"{\"a\":\"\"}", "{a=s:}"},
    {R"({"a":"\u0041\"\\\/\q\x41\101"})", R"({a=s:\u0041\"\\\/\q\x41\101})"},
    {R"({"a":"\ "})", R"({a=s:\ })"},
    {R"({"a":"\x7f\x7\X4"})", R"({a=s:\x7f\x7\X4})"},
    {R"({"a":"\x80"})", failed + R"("a":"\x80"})"},
    {R"({"a":"\xff"})", failed + R"("a":"\xff"})"},
    {R"({"a":"\xg"})", failed + R"("a":"\xg"})"},
    {"{\"a\":\"x\0y\"}"s, "{a=s:x\0y}"s},
    {"{\"a\":1}\0"s, failed},  // what() ends at the NUL
    {"{\"a\":\"abc", failed + "\"a\":\"abc"},
    // Numbers.
    {"{\"a\":12,\"b\":12.0,\"c\":12.,\"d\":.5,\"e\":1e3,\"f\":+7,\"g\":-0,\"h\":007}",
     "{a=i:12,b=r:12,c=r:12,d=r:0.5,e=r:1000,f=i:7,g=i:0,h=i:7}"},
    {"{\"a\":0.3,\"b\":-2.5E-3,\"c\":1e400,\"d\":-1e400,\"e\":1e-400,\"f\":5e-324}",
     "{a=r:0.3,b=r:-0.0025,c=r:inf,d=r:-inf,e=r:0,f=r:5e-324}"},
    {"{\"a\":$ff,\"b\":$FF,\"c\":$-1f,\"d\":$+1f,\"e\":$7fffffffffffffff}",
     "{a=x:ff,b=x:ff,c=x:-1f,d=x:1f,e=x:7fffffffffffffff}"},
    {"{\"a\":$ffffffffffffffff,\"b\":$8000000000000000}", "{a=x:-1,b=x:-8000000000000000}"},
    {"{\"a\":$10000000000000000}", failed + "\"a\":$10000000000000000}"},
    {"{\"a\":$+8000000000000000}", failed + "\"a\":$+8000000000000000}"},
    {"{\"a\":$ 1}", failed + "\"a\":$ 1}"},
    {"{\"a\":9223372036854775807,\"b\":-9223372036854775808}", "{a=i:9223372036854775807,b=i:-9223372036854775808}"},
    {"{\"a\":9223372036854775808}", failed + "\"a\":9223372036854775808}"},
    {"{\"a\":+INF,\"b\":-INF,\"c\":+NAN,\"d\":-NAN}", "{a=r:inf,b=r:-inf,c=r:nan,d=r:-nan}"},
    {"{\"a\":INF}", failed + "\"a\":INF}"},
    {"{\"a\":1.5e}", failed + ".5e}"},
    {"{\"a\":1.5,\"b\":2x}", failed + "x}"},
    {"{\"a\":- 1}", failed + "\"a\":- 1}"},
    // Short plain integers take a quicker path: its edges.
    {"{\"a\":999999999999999999,\"b\":-123456789012345678,\"c\":1000000000000000000}",
     "{a=i:999999999999999999,b=i:-123456789012345678,c=i:1000000000000000000}"},
    {"{\"a\":123456789012345678.5,\"b\":12E1,\"c\":+0}", "{a=r:123456789012345680,b=r:120,c=i:0}"},
    {"{\"a\":12e}", failed + "e}"},
    // Digit runs the grammar sums in a double: hundreds of digits overflow it.
    {"{\"a\":" + std::string(400, '0') + "1.5}", "{a=r:1.5}"},
    {"{\"a\":1" + std::string(309, '0') + ".0}", failed + "\"a\":1" + std::string(309, '0') + ".0}"},
    {"{\"a\":0." + std::string(320, '1') + "}", failed + std::string(11, '1') + "}"},
    {"{\"a\":1e" + std::string(320, '0') + "5}", "{a=r:1e+05}"},
    // Words.
    {"{\"a\":true,\"b\":false,\"c\":null}", "{a=true,b=false,c=null}"},
    {"{\"a\":TRUE}", failed + "\"a\":TRUE}"},
    {"{\"a\":tru}", failed + "\"a\":tru}"},
    {"{\"a\":nul}", failed + "\"a\":nul}"},
    // Arrays and objects.
    {"{\"a\":[],\"b\":[ ],\"c\":{}}", "{a=[],b=[],c={}}"},
    {"{\"a\":[,1]}", "{a=[null,i:1]}"},
    {"{\"a\":[1,]}", failed + "\"a\":[1,]}"},
    {"{\"a\":[,]}", failed + "\"a\":[,]}"},
    {"{\"a\":[,,1]}", failed + "\"a\":[,,1]}"},
    {"{,\"a\":1}", "{a=i:1}"},
    {"{,}", failed + ",}"},
    {"{\"a\":1,}", failed + ",}"},
    {"{\"a\":1 , \"b\":2 ,}", failed + ",}"},
    {"{\"a\":1,\"a\":2}", "{a=i:1,a=i:2}"},
    {"{\"a\":{\"b\":[1,{\"c\":[]}],\"d\":2},\"e\":3}", "{a={b=[i:1,{c=[]}],d=i:2},e=i:3}"},
    {"{\"a\":1,\"b\":{\"c\":x}}", failed + ",\"b\":{\"c\":x}}"},
    {"{\"a\":[1}", failed + "\"a\":[1}"},
    {"{\"a\":{]}", failed + "\"a\":{]}"},
    {"{\"a\" 1}", failed + "\"a\" 1}"},
    {" {  \"a\"  :  [ 1 ,  2 ]  }", "{a=[i:1,i:2]}"},
    {"{\"a\":1\n\n,\n\"b\":}", failed + ",\n\"b\":}"},
    // Runs of white space are skipped sixteen bytes at a time: runs longer
    // than that, of mixed kinds, up to the end of the text.
    {"{" + std::string(9, ' ') + "\"a\"" + std::string(17, ' ') + ":\n" + std::string(8, ' ') + "1\t" +
         std::string(15, ' ') + "\r\n" + std::string(7, ' ') + "}",
     "{a=i:1}"},
    {"{\"a\":1," + std::string(12, ' ') + "x}", failed + ", x}"},
    {"{}" + std::string(9, ' '), failed},
    {"{\"a\":[" + std::string(16, ' ') + "]}", "{a=[]}"},
};

TEST(JsonReader, AcceptsTheDialectAndReportsWhereItStopped) {
  for (const auto& c : parse_cases) EXPECT_EQ(outcome(c.text), c.expected) << "text: " << c.text;
}

TEST(JsonReader, AgreesWithTheReferenceGrammarOnTheCases) {
  for (const auto& c : parse_cases) {
    const auto reference = test_support::reference_parse(c.text);
    if (reference.root) {
      EXPECT_EQ(outcome(c.text), test_support::typed_tree_text(*reference.root)) << "text: " << c.text;
    } else {
      EXPECT_EQ(outcome(c.text), "error:" + std::string(reference.error.c_str())) << "text: " << c.text;
    }
  }
}

// White space is skipped and quoted text searched a block at a time: every
// kind of white space in runs around the block's width, and bytes that are
// not white space (control and high bytes, quotes, backslashes) at each
// offset of a run, between tokens and inside quotes, judged by the grammar.
TEST(JsonReader, AgreesWithTheReferenceGrammarAroundBlockEdges) {
  const std::string spaces = " \t\n\v\f\r";
  const std::string others("\0\x08\x0e\x1f!\"\\\x7f\x80\xa0\xff", 11);
  std::vector<std::string> texts;
  for (const std::size_t n : {1, 2, 15, 16, 17, 31, 32, 33, 48}) {
    std::vector<std::string> runs;
    for (const char c : spaces) runs.emplace_back(n, c);
    std::string mixed;
    for (std::size_t i = 0; i != n; ++i) mixed += spaces[i % spaces.size()];
    runs.push_back(mixed);
    for (const auto& r : runs) {
      texts.push_back(r + "{" + r + "\"a\"" + r + ":" + r + "[" + r + "1" + r + "," + r + "true" + r + "]" + r + "," + r +
                      "\"b\"" + r + ":" + r + "\"" + r + "\"" + r + "}");
      texts.push_back("{\"a\":[" + r + "]," + r + "\"b\":null" + r);
      texts.push_back("{}" + r);
    }
  }
  for (const char c : others) {
    for (std::size_t at = 0; at != 40; ++at) {
      std::string run(40, ' ');
      run[at] = c;
      texts.push_back("{\"a\":1," + run + "\"b\":2}");
      texts.push_back("{\"a\":\"" + run + "\"," + run + "\"b\":\"\"}");
    }
  }
  for (const auto& text : texts) EXPECT_EQ(test_support::check_text_parse(text), "") << "text: " << text;
}

// Loading reads UTF-8 (behind its mark or without one) where it lies and
// converts a text behind another mark; whatever cannot be read parses as
// empty text.
TEST(JsonReader, LoadsFilesByTheirMark) {
  test_support::temp_dir dir;
  std::string utf16le = "\xFF\xFE";
  for (const char c : "{\"a\":1}"s) utf16le += std::string{c, '\0'};
  const struct {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"{\"a\":1}", "{a=i:1}"},
      {"\xEF\xBB\xBF{\"a\":1}", "{a=i:1}"},
      {utf16le, "{a=i:1}"},
      {"", failed},
      {"\xEF\xBB\xBF", failed},
      {"\xEF\xBB{}", failed + "\xEF\xBB{}"},
      {"{\"a\":1}\0"s, failed},  // what() ends at the NUL
  };
  const std::string path = dir / "doc.json";
  const auto loaded = [](const std::string& file) {
    try {
      return test_support::typed_tree_text(*load_document(file.c_str()));
    } catch (const std::logic_error& e) {
      return std::string("error:") + e.what();
    }
  };
  for (const auto& c : cases) {
    test_support::write_file(path, c.bytes);
    EXPECT_EQ(loaded(path), c.expected) << "bytes: " << c.bytes;
  }
  // A file that cannot be read says so instead of failing as empty text.
  EXPECT_EQ(loaded(dir / "missing.json"), "error:cannot open the file");
  EXPECT_EQ(loaded(dir.path()), "error:cannot open the file");
}

// The lists a parse makes at once know each child's place, as appends do.
TEST(JsonReader, SiblingWalkMeetsEveryChild) {
  const std::string text = R"({"a":[1,[2,3],{"x":4,"y":[]},6],"b":{},"c":[,7]})";
  const node_ptr_t root = parse_json(text.data(), text.data() + text.size());
  EXPECT_EQ(test_support::sibling_walk_faults(*root), "");
  root->at(0)->at(1)->erase();
  root->at(0)->add_null("");
  EXPECT_EQ(test_support::sibling_walk_faults(*root), "");
}

}  // namespace
