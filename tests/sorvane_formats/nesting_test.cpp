// Deep input: the readers refuse more than the nesting limit on a small stack
// (no recursion per level), and the reference grammar draws the line at the
// same place with the same error text.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "sorvane/formats/binary_document.h"
#include "sorvane/formats/json_reader.h"
#include "support/json_reference_grammar.h"
#include "support/small_stack.h"

namespace {

using namespace sorvane::_sorvane_intern;

// A document whose innermost container is at the given depth, root included.
std::string nested_text(std::size_t depth, char open, char close) {
  std::string text = "{\"a\":";
  for (std::size_t i = 1; i < depth; ++i) {
    if (open == '[') text += open;
    else text += "{\"a\":";
  }
  if (open == '{') text += "1";
  text.append(depth - 1, close);
  return text + "}";
}

std::string outcome(const std::string& text) {
  try {
    parse_json(text.data(), text.data() + text.size());
    return "document";
  } catch (const std::logic_error& e) {
    return e.what();
  }
}

TEST(Nesting, AMillionLevelsFailCleanlyOnASmallStack) {
  for (const char* brackets : {"[]", "{}"}) {
    const std::string text = nested_text(1000000, brackets[0], brackets[1]);
    std::string result;
    test_support::run_on_small_stack([&] { result = outcome(text); });
    EXPECT_EQ(result.substr(0, 28), "JSON parsing failed at: \"a\":") << brackets;
  }
  // Binary: a root holding an array holding an array ... a million deep.
  std::string bytes("\x2F\x4F\x8F\x08\x01\x00\x00\x00", 8);
  auto le64 = [&](std::int64_t v) {
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>(static_cast<std::uint64_t>(v) >> (8 * i));
  };
  le64(0x205);
  le64(1);
  le64(0x105);
  le64(1);
  bytes += 'a';
  le64(1);
  for (int i = 0; i < 1000000; ++i) {
    le64(0x505);
    le64(1);
  }
  bool refused = false;
  test_support::run_on_small_stack([&] { refused = !read_binary_document(bytes.data(), bytes.size()); });
  EXPECT_TRUE(refused);
}

TEST(Nesting, TheLimitIsAThousandLevelsRootIncluded) {
  for (const char* brackets : {"[]", "{}"}) {
    for (std::size_t depth : {999, 1000, 1001, 1002}) {
      const std::string text = nested_text(depth, brackets[0], brackets[1]);
      const std::string hand = outcome(text);
      EXPECT_EQ(hand == "document", depth <= 1000) << brackets << depth;
      const auto reference = test_support::reference_parse(text);
      EXPECT_EQ(hand, reference.root ? "document" : reference.error) << brackets << depth;
    }
  }
}

}  // namespace
