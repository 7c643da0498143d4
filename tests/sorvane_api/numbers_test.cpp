// Reals through the C interface. Texts where rounding carries into the next
// power of two or leaves the double range read as Python's float() reads
// them; random doubles and decimal texts survive a save and a load bit for
// bit, the texts read as glibc's strtod reads them.
#include <gtest/gtest.h>
#include <sorvane.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

std::uint64_t bits_of(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

double from_bits(std::uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

std::string hex_text(double d) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", d);
  return text;
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

constexpr double max = std::numeric_limits<double>::max();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Text and the double it reads as: the rounded significand's carry into the
// next power of two, the halfway cases around 1e23, the largest double and
// beyond it (infinity), the smallest normal and subnormal and below them
// (zero, with its sign).
const struct {
  const char* text;
  double value;
} edge_reals[] = {
    {"7.999999999999999999", 8.0},
    {"-7.999999999999999999", -8.0},
    {"7.9999999999999991", 7.999999999999999},
    {"7.99999999999999955591079014993738383054733276367187", 7.999999999999999},  // just below halfway
    {"7.99999999999999955591079014993738383054733276367188", 8.0},                // just above
    {"9.999999999999999999e22", 1e23},
    {"0.9999999999999999999", 1.0},
    {"0.9999999999999999444888487687421729788", 0.9999999999999999},
    {"0.9999999999999999444888487687421729789", 1.0},
    {"1.9999999999999999999", 2.0},
    {"1e23", 1e23},  // halfway: to the even neighbour
    {"9.9999999999999999999999e22", 1e23},
    {"1.00000000000000000000001e23", 1.0000000000000001e23},
    {"1.7976931348623157e308", max},
    {"1.7976931348623158e308", max},
    {"1.7976931348623158079372897140530341507992e308", max},
    {"1.7976931348623158079372897140530341507994e308", infinity},  // above halfway to 2^1024
    {"1.7976931348623159e308", infinity},
    {"-1.8e308", -infinity},
    {"1e309", infinity},
    {"2.2250738585072014e-308", 0x1p-1022},
    {"2.2250738585072011e-308", 0x0.fffffffffffffp-1022},
    {"2.2250738585072012e-308", 0x1p-1022},
    {"4.9406564584124654e-324", 0x1p-1074},
    {"4.9e-324", 0x1p-1074},
    {"-4.9e-324", -0x1p-1074},
    {"2.4703282292062328e-324", 0x1p-1074},
    {"2.4703282292062327e-324", 0.0},  // below halfway to the smallest subnormal
    {"1e-324", 0.0},
    {"-1e-400", -0.0},
    {"1.5e-320", 3036 * 0x1p-1074},
};

// Decimal texts with a point and now and then an exponent, so that they are
// reals: 1 to 24 digits, exponents across and beyond the double range. In
// JSON's grammar for Python, else with the dialect's "+", leading zeros, ".5"
// and "5.".
std::string random_real_text(std::mt19937_64& rng, bool dialect) {
  std::string text;
  if (rng() % 2) text += '-';
  else if (dialect && rng() % 4 == 0) text += '+';
  std::string digits;
  const int n = 1 + static_cast<int>(rng() % 24);
  for (int i = 0; i < n; ++i) digits += static_cast<char>('0' + rng() % 10);
  std::size_t point = 1 + rng() % digits.size();
  if (dialect && rng() % 8 == 0) point = rng() % 2 ? 0 : digits.size();  // ".5", "5."
  std::string whole = digits.substr(0, point);
  if (!dialect) whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));  // no leading zeros
  text += whole + "." + digits.substr(point);
  if (!dialect && point == digits.size()) text += '0';
  if (rng() % 2) text += "e" + std::to_string(static_cast<int>(rng() % 700) - 350);
  return text;
}

// Each real of a loaded array, in order.
std::vector<double> reals_of(const sorvane_node* array) {
  std::vector<double> values;
  for (std::uint32_t i = 0; i < sorvane_node_size(array); ++i) {
    const sorvane_node* n = sorvane_const_node_at(array, i);
    EXPECT_TRUE(sorvane_node_is_real(n)) << i;
    values.push_back(sorvane_node_get_real(n, 7.0));
  }
  return values;
}

TEST(SorvaneNumbers, EdgeAndRandomTextsReadAsPythonReadsThem) {
  std::vector<std::string> texts;
  for (const auto& e : edge_reals) texts.push_back(e.text);
  std::mt19937_64 rng(20261213);
  for (int i = 0; i < 2000; ++i) texts.push_back(random_real_text(rng, false));
  std::string document = "{";
  for (std::size_t i = 0; i < texts.size(); ++i)
    document += (i ? ",\"n" : "\"n") + std::to_string(i) + "\":" + texts[i];
  document += "}";
  test_support::temp_dir dir;
  const std::string path = dir / "reals.json";
  write_file(path, document);

  sorvane_node* doc = sorvane_load_2(path.c_str());
  ASSERT_NE(doc, nullptr) << sorvane_get_last_error_message();
  const std::string judge = std::string(TEST_SCRIPTS_DIR) + "/json_judge.py";
  std::vector<std::string> args = {"/usr/bin/python3", judge, "expect", path};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const sorvane_node* n = sorvane_const_node_get_child(doc, ("n" + std::to_string(i)).c_str());
    ASSERT_TRUE(sorvane_node_is_real(n)) << texts[i];
    const double value = sorvane_node_get_real(n, 7.0);
    if (i < std::size(edge_reals)) {
      EXPECT_EQ(bits_of(value), bits_of(edge_reals[i].value)) << texts[i] << " read as " << hex_text(value);
    }
    args.push_back("n" + std::to_string(i) + "=float:" + hex_text(value));
  }
  sorvane_destroy(doc);
  const test_support::program_result judged = test_support::run_program(args);
  EXPECT_EQ(judged.exit_code, 0) << judged.out;
}

TEST(SorvaneNumbers, RandomDoublesAndDecimalTextsSurviveSaveAndLoadBitForBit) {
  constexpr int count = 125000;
  std::mt19937_64 rng(20261214);
  // Random bit patterns but NaN and infinity, set through the interface.
  sorvane_node* root = sorvane_create_root();
  sorvane_node* set = sorvane_node_add_array(root, "set");
  std::vector<double> set_values;
  while (set_values.size() < count) {
    const double d = from_bits(rng());
    if (!std::isfinite(d)) continue;
    set_values.push_back(d);
    sorvane_node_add_real(set, "", d);
  }
  // Decimal texts of the dialect, read from a file.
  std::string document = "{\"read\":[";
  std::vector<double> read_values;
  for (int i = 0; i < count; ++i) {
    const std::string text = random_real_text(rng, true);
    document += (i ? "," : "") + text;
    read_values.push_back(std::strtod(text.c_str(), nullptr));
  }
  document += "]}";
  test_support::temp_dir dir;
  write_file(dir / "read.json", document);
  sorvane_node* read = sorvane_load_2((dir / "read.json").c_str());
  ASSERT_NE(read, nullptr) << sorvane_get_last_error_message();
  const std::vector<double> first_reading = reals_of(sorvane_const_node_get_child(read, "read"));
  ASSERT_EQ(first_reading.size(), read_values.size());
  int wrong = 0;
  for (std::size_t i = 0; i < read_values.size(); ++i) {
    if (bits_of(first_reading[i]) != bits_of(read_values[i]) && ++wrong <= 5)
      ADD_FAILURE() << "item " << i << ": " << hex_text(first_reading[i]) << ", strtod " << hex_text(read_values[i]);
  }

  for (const int compact : {1, 0}) {
    const std::string saved_set = dir / "set.json", saved_read = dir / "read_saved.json";
    sorvane_save_2(root, saved_set.c_str(), 0, compact);
    sorvane_save_2(read, saved_read.c_str(), 0, compact);
    sorvane_node* set_back = sorvane_load_2(saved_set.c_str());
    sorvane_node* read_back = sorvane_load_2(saved_read.c_str());
    ASSERT_TRUE(set_back && read_back) << sorvane_get_last_error_message();
    for (const auto& [values, back] : {std::pair{&set_values, sorvane_const_node_get_child(set_back, "set")},
                                       std::pair{&read_values, sorvane_const_node_get_child(read_back, "read")}}) {
      const std::vector<double> again = reals_of(back);
      ASSERT_EQ(again.size(), values->size());
      for (std::size_t i = 0; i < again.size(); ++i) {
        if (bits_of(again[i]) != bits_of((*values)[i]) && ++wrong <= 10)
          ADD_FAILURE() << "item " << i << ": " << hex_text((*values)[i]) << " came back as " << hex_text(again[i]);
      }
    }
    sorvane_destroy(set_back);
    sorvane_destroy(read_back);
  }
  EXPECT_EQ(wrong, 0);
  sorvane_destroy(read);
  sorvane_destroy(root);
}

}  // namespace
