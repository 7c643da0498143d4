// Round trips through the C interface, judged by Python's json: documents
// loaded and saved in every encoding and layout keep structure, strings and
// numbers; values set through the interface load back bit for bit.
#include <gtest/gtest.h>
#include <sorvane.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

const std::string judge = std::string(TEST_SCRIPTS_DIR) + "/json_judge.py";

// Takes the arguments by value so the interpreter and script can be put in front without touching
// the caller's vector. Any nonzero exit records a test failure with the script's output and also
// returns false, so callers may add their own context.
bool judged(std::vector<std::string> args) {
  args.insert(args.begin(), {"/usr/bin/python3", judge});
  const test_support::program_result r = test_support::run_program(args);
  if (r.exit_code != 0) ADD_FAILURE() << r.out;
  return r.exit_code == 0;
}

// Every encoding number the save functions know, each in both layouts.
struct save_form {
  int encoding;
  int compact;
};
// Ten forms: encodings 0 to 4, each written once pretty (compact 0) and once compact (compact 1).
const save_form save_forms[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {4, 0}, {4, 1}};

// Saves doc in every form; the paths of the files written.
std::vector<std::string> save_all(const sorvane_node* doc, const test_support::temp_dir& dir, const std::string& stem) {
  std::vector<std::string> saved;
  for (const save_form& form : save_forms) {
    // Each form gets its own name, stem, encoding digit and layout digit, such as "canada.31.json"
    // for encoding 3 compact. All ten files therefore exist side by side for the judge.
    saved.push_back(dir / (stem + "." + std::to_string(form.encoding) + std::to_string(form.compact) + ".json"));
    sorvane_save_2(doc, saved.back().c_str(), form.encoding, form.compact);
    // The return value of sorvane_save_2 is not used. The last-error state is what shows a failed
    // save.
    EXPECT_EQ(sorvane_last_error(), SORVANE_ERROR_NONE) << saved.back();
  }
  return saved;
}

// Loads original, saves it in every form and has Python compare; every
// saved file must also load again.
void round_trip(const std::string& original, const test_support::temp_dir& dir, const std::string& stem) {
  sorvane_node* doc = sorvane_load_2(original.c_str());
  ASSERT_NE(doc, nullptr) << original << ": " << sorvane_get_last_error_message();
  // In "same" mode the judge gets the original first and then every saved copy, and compares them
  // all against it.
  std::vector<std::string> args = {"same", original};
  for (const std::string& path : save_all(doc, dir, stem)) {
    args.push_back(path);
    // Besides Python's verdict, the library's own loader has to accept each file it wrote.
    sorvane_node* again = sorvane_load_2(path.c_str());
    EXPECT_NE(again, nullptr) << path;
    sorvane_destroy(again);
  }
  sorvane_destroy(doc);
  // The judge runs once, after all ten saves, over the whole list.
  EXPECT_TRUE(judged(args)) << original;
}

TEST(SorvaneRoundTrip, BenchmarkDataFilesKeepTheirDocument) {
  test_support::temp_dir dir;
  for (const char* name : {"canada", "citm_catalog", "twitter"}) {
    std::ifstream in(std::string(JSON_DATA_DIR) + "/" + name + ".json", std::ios::binary);
    ASSERT_TRUE(in) << name;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The format allows nothing after the closing brace.
    text.erase(text.find_last_not_of(" \t\r\n") + 1);
    // The trimmed text is what both the library and the judge read, so the comparison uses the
    // same original.
    const std::string copy = dir / (std::string(name) + ".json");
    std::ofstream(copy, std::ios::binary) << text;
    round_trip(copy, dir, name);
  }
}

TEST(SorvaneRoundTrip, GeneratedDocumentsAndDecimalTextsKeepTheirDocument) {
  test_support::temp_dir dir;
  const int count = 24;
  // The judge's "generate" mode writes documents from the given seed and count. The loop below
  // expects them in dir as doc0.json to doc23.json.
  ASSERT_TRUE(judged({"generate", "20261212", std::to_string(count), dir.path()}));
  for (int i = 0; i < count; ++i) round_trip(dir / ("doc" + std::to_string(i) + ".json"), dir, "saved" + std::to_string(i));
}

// The "%a" format prints the exact binary value in hexadecimal, so the judge gets the double
// without decimal rounding.
std::string hex_text(double d) {
  char text[64];
  std::snprintf(text, sizeof text, "%a", d);
  return text;
}

// Compares the bytes, not the values: -0.0 and 0.0 differ here, although == calls them equal.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(SorvaneRoundTrip, ValuesSetThroughTheInterfaceLoadBackBitForBit) {
  // Includes -0.0, whose sign must survive, 5e-324 (the smallest subnormal), and the largest and
  // smallest normal doubles.
  const double reals[] = {0.1, 2.0, 1234567.0, 1e300, -0.0, 5e-324, 100000.0, 0.0001, -2.5, 1e20,
                          std::numeric_limits<double>::max(), std::numeric_limits<double>::min(), 0.3};
  const int64_t integers[] = {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), 0, -1};
  const int64_t hex_integers[] = {0, 255, -1, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};

  sorvane_node* root = sorvane_create_root();
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < std::size(reals); ++i) {
    const std::string name = "r" + std::to_string(i);
    sorvane_node_add_real(root, name.c_str(), reals[i]);
    expected.push_back(name + "=float:" + hex_text(reals[i]));
  }
  for (std::size_t i = 0; i < std::size(integers); ++i) {
    const std::string name = "i" + std::to_string(i);
    sorvane_node_add_integer(root, name.c_str(), integers[i], 0);
    expected.push_back(name + "=int:" + std::to_string(integers[i]));
  }
  test_support::temp_dir dir;
  // The first pass holds only reals and integers, so Python's json can read every saved file and
  // check each value by kind and exact bits.
  for (const std::string& path : save_all(root, dir, "values")) {
    std::vector<std::string> args = {"expect", path};
    args.insert(args.end(), expected.begin(), expected.end());
    EXPECT_TRUE(judged(args));
  }

  // Hexadecimal integers are not JSON: our own reader judges them, with the
  // reals and integers, for kind and bits.
  for (std::size_t i = 0; i < std::size(hex_integers); ++i)
    sorvane_node_add_integer(root, ("h" + std::to_string(i)).c_str(), hex_integers[i], 1);
  // The stem "all" keeps these files apart from the first pass's "values" files.
  for (const std::string& path : save_all(root, dir, "all")) {
    sorvane_node* back = sorvane_load_2(path.c_str());
    ASSERT_NE(back, nullptr) << path;
    for (std::size_t i = 0; i < std::size(reals); ++i) {
      const sorvane_node* n = sorvane_const_node_get_child(back, ("r" + std::to_string(i)).c_str());
      EXPECT_TRUE(sorvane_node_is_real(n)) << path << " r" << i;
      EXPECT_TRUE(same_bits(sorvane_node_get_real(n, 7.0), reals[i])) << path << " r" << i;
    }
    for (std::size_t i = 0; i < std::size(integers); ++i) {
      const sorvane_node* n = sorvane_const_node_get_child(back, ("i" + std::to_string(i)).c_str());
      EXPECT_TRUE(sorvane_node_is_integer(n) && !sorvane_node_is_hex(n)) << path << " i" << i;
      EXPECT_EQ(sorvane_node_get_integer(n, 7), integers[i]) << path << " i" << i;
    }
    for (std::size_t i = 0; i < std::size(hex_integers); ++i) {
      const sorvane_node* n = sorvane_const_node_get_child(back, ("h" + std::to_string(i)).c_str());
      // The hex flag has to survive each of the ten forms, not just the integer value.
      EXPECT_TRUE(sorvane_node_is_hex(n)) << path << " h" << i;
      EXPECT_EQ(sorvane_node_get_integer(n, 7), hex_integers[i]) << path << " h" << i;
    }
    sorvane_destroy(back);
  }
  sorvane_destroy(root);
}

}  // namespace
