// Every error code the header names has its own row in the message table:
// the codes are read from the header's text, so a code added there without
// a message fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "sorvane/api/sorvane.h"

namespace {

TEST(SorvaneErrors, EveryCodeOfTheHeaderHasItsOwnMessage) {
  std::ifstream in(SORVANE_HEADER_FILE);
  ASSERT_TRUE(in);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::regex constant(R"(\n  (SORVANE_ERROR_[A-Z_]+) = (-?[0-9]+))");
  std::map<std::string, int> codes;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), constant); it != std::sregex_iterator(); ++it)
    codes[(*it)[1]] = std::stoi((*it)[2]);
  ASSERT_EQ(codes.size(), 15u);
  ASSERT_EQ(codes.at("SORVANE_ERROR_UNKNOWN"), SORVANE_ERROR_UNKNOWN);

  const std::string unknown = sorvane_get_error_message(SORVANE_ERROR_UNKNOWN);
  std::set<std::string> texts;
  for (const auto& [name, code] : codes) {
    const std::string message = sorvane_get_error_message(code);
    EXPECT_TRUE(texts.insert(message).second) << name << " shares its message: " << message;
    if (code != SORVANE_ERROR_UNKNOWN) {
      EXPECT_NE(message, unknown) << name << " has no row";
    }
  }
  // A code the header does not name reads as the unknown error.
  EXPECT_EQ(sorvane_get_error_message(14), unknown);
}

}  // namespace
