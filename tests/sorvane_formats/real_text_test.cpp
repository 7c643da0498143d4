// The writer's real text against std::to_chars, byte for byte (with ".0"
// behind a text of digits alone): the edges of every class of double and
// millions of random ones.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "sorvane/formats/json_numbers.h"

namespace {

using namespace sorvane::_sorvane_intern;

double from_bits(std::uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

std::string ours(double value) {
  char buffer[max_number_text];
  return std::string(buffer, write_real(buffer, value));
}

// The library's text; digits alone would read back as an integer.
std::string library(double value) {
  char buffer[64];
  std::string text(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

// Compares many values, reporting the first few that differ (and how many).
class differences {
 public:
  void check(double value) {
    if (!std::isfinite(value)) return;
    ++checked_;
    const std::string want = library(value), got = ours(value);
    if (want == got) return;
    if (++count_ <= 10) ADD_FAILURE() << "bits " << std::hex << bits(value) << ": want " << want << ", got " << got;
  }
  // A value and its neighbours on both sides.
  void check_around(double value, int steps = 2) {
    double up = value, down = value;
    check(value);
    for (int i = 0; i < steps; ++i) {
      check(up = std::nextafter(up, std::numeric_limits<double>::infinity()));
      check(down = std::nextafter(down, -std::numeric_limits<double>::infinity()));
    }
  }
  ~differences() { EXPECT_EQ(count_, 0u) << "of " << checked_ << " values"; }

 private:
  static std::uint64_t bits(double value) {
    std::uint64_t b;
    std::memcpy(&b, &value, sizeof b);
    return b;
  }
  std::size_t count_ = 0, checked_ = 0;
};

double parse(const std::string& text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

TEST(RealText, WritesTheExpectedFormsOfKnownValues) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.1, "0.1"},
      {-1.5, "-1.5"},
      {1e20, "1e+20"},
      {1e22, "1e+22"},
      {100000.0, "1e+05"},
      {0.001, "0.001"},  // a tie of lengths goes to the fixed form
      {0.0001, "1e-04"},
      {1234567.0, "1234567.0"},
      {9007199254740993.0 * 2, "18014398509481984.0"},
      {123456789012345680000.0, "123456789012345683968.0"},  // fixed integers are exact
      {5e-324, "5e-324"},
      {2.2250738585072014e-308, "2.2250738585072014e-308"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {-65.613616999999977, "-65.61361699999998"},
  };
  for (const auto& c : cases) EXPECT_EQ(ours(c.value), c.text) << library(c.value);
}

TEST(RealText, MatchesTheLibraryAtTheEdgesOfEveryClass) {
  differences d;
  const double max = std::numeric_limits<double>::max();
  for (const double edge : {0.0, std::numeric_limits<double>::denorm_min(), from_bits(0x000fffffffffffff),
                            std::numeric_limits<double>::min(), max})
    for (const double sign : {1.0, -1.0}) d.check_around(sign * edge, 3);
  // Every power of two (its lower gap is half the upper one) and of ten.
  for (int e = -1074; e <= 1023; ++e) d.check_around(std::ldexp(1.0, e));
  for (int e = -324; e <= 308; ++e) d.check_around(parse("1e" + std::to_string(e)));
  // Integers: exact below 2^53, where the fixed form's length ties and where
  // it is longer than the scientific one.
  for (std::uint64_t i = 0; i < 100000; ++i) d.check(static_cast<double>(i));
  for (int e = 40; e <= 80; ++e)
    for (std::int64_t k = -64; k <= 64; ++k) d.check(std::ldexp(1.0, e) + std::ldexp(static_cast<double>(k), e - 52));
  for (int e = 14; e <= 24; ++e)
    for (int m = 1; m <= 99; ++m) d.check_around(parse(std::to_string(m) + "e" + std::to_string(e)), 3);
  // Decimals that look halfway between two shorter ones, and the fixed or
  // scientific choice around each length.
  for (int e = -330; e <= 310; e += 7)
    for (const char* digits : {"5", "15", "25", "125", "5000000000000005", "12345678901234565", "99999999999999995"})
      d.check_around(parse(std::string(digits) + "e" + std::to_string(e)));
}

TEST(RealText, MatchesTheLibraryOnRandomValues) {
  differences d;
  std::mt19937_64 random(20261213);
  for (int i = 0; i < 2000000; ++i) d.check(from_bits(random()));
  // Short decimals (what documents mostly hold), over the whole range.
  std::uniform_int_distribution<int> exponent(-340, 320), length(1, 17);
  for (int i = 0; i < 1000000; ++i) {
    const int n = length(random);
    std::uint64_t limit = 1;
    for (int k = 0; k < n; ++k) limit *= 10;
    d.check(parse(std::to_string(random() % limit) + "e" + std::to_string(exponent(random))));
  }
}

}  // namespace
