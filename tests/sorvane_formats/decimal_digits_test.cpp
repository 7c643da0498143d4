// Integers as decimal text against std::to_chars, byte for byte: every digit
// count and its edges, both signs, and random values of every length.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "sorvane/formats/json_numbers.h"

namespace {

using namespace sorvane::_sorvane_intern;

std::string ours(std::int64_t value) {
  char buffer[max_number_text];
  return std::string(buffer, write_integer(buffer, value, false));
}

std::string library(std::int64_t value) {
  char buffer[32];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

TEST(DecimalDigits, IntegersReadAsTheLibraryWritesThem) {
  std::vector<std::int64_t> values = {0, std::numeric_limits<std::int64_t>::min(),
                                      std::numeric_limits<std::int64_t>::max()};
  for (std::int64_t p = 1; p <= std::numeric_limits<std::int64_t>::max() / 10; p *= 10)
    for (std::int64_t v : {p - 1, p, p + 1, 2 * p - 1, 5 * p, 10 * p - 1}) values.insert(values.end(), {v, -v});
  std::mt19937_64 random(7);
  for (int i = 0; i < 200000; ++i) {
    // Every length alike: a random value shifted down to a random width.
    const auto v = static_cast<std::int64_t>(random() >> (random() % 64));
    values.insert(values.end(), {v, -v});
  }
  int differences = 0;
  for (std::int64_t v : values) {
    if (ours(v) != library(v) && ++differences <= 10) ADD_FAILURE() << v << ": " << ours(v);
  }
  EXPECT_EQ(differences, 0);
}

}  // namespace
