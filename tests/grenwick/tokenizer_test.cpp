// Splitting a text into the runs between separators.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grenwick/tokenizer.h"

namespace {

using grenwick::_grenwick_intern::basic_tokenizer;
using grenwick::_grenwick_intern::char_separator;

// Builds a tokenizer over the text with the given separator characters and copies each token into
// a std::string, so the cases compare plain string vectors whatever type the iterator yields.
std::vector<std::string> tokens_of(const std::string& text, const char* separators) {
  const basic_tokenizer<char_separator<char>> tokens(text, char_separator<char>(separators));
  std::vector<std::string> out;
  for (auto t : tokens) out.emplace_back(t);
  return out;
}

TEST(Tokenizer, RunsBetweenSeparators) {
  using list = std::vector<std::string>;
  // The cases show the rules: leading, trailing and adjacent separators yield no empty tokens, an
  // empty separator set leaves the whole text as one token, and characters outside the set, such
  // as the trailing space, stay inside a token.
  const struct {
    const char* text;
    const char* separators;
    list expected;
  } cases[] = {
      {"", "/", {}},
      {"/", "/", {}},
      {"///", "/", {}},
      {"a", "/", {"a"}},
      {"a//b/", "/", {"a", "b"}},
      {"/a/bc/d", "/", {"a", "bc", "d"}},
      {"a,b;;c ", ",;", {"a", "b", "c "}},
      {"a/b", "", {"a/b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(tokens_of(c.text, c.separators), c.expected) << c.text;
}

// next advances the iterator in place and returns true only when the token it reaches is followed
// by a separator. Stepping past the last token, or calling it at the end, returns false.
TEST(Tokenizer, NextTellsWhetherASeparatorFollows) {
  using tokenizer = basic_tokenizer<char_separator<char>>;
  const tokenizer tokens("a/b//c", char_separator<char>("/"));
  auto it = tokens.begin();
  EXPECT_EQ(*it, "a");
  EXPECT_TRUE(tokenizer::next(it));  // "b", separators after it
  EXPECT_EQ(*it, "b");
  EXPECT_FALSE(tokenizer::next(it));  // "c" runs to the end
  EXPECT_EQ(*it, "c");
  EXPECT_TRUE(it != tokens.end());
  EXPECT_FALSE(tokenizer::next(it));
  EXPECT_TRUE(it == tokens.end());
  EXPECT_FALSE(tokenizer::next(it));  // at the end nothing changes
  EXPECT_TRUE(it == tokens.end());
}

}  // namespace
