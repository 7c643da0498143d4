// Every file of JSONTestSuite and the benchmark documents through the text
// loader: a document or a parse failure, never anything else, and always the
// reference grammar's verdict, tree and error text. The dialect differs from
// JSON on purpose; the test prints where (README, "JSON conformance").
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "grenwick/text_reader.h"
#include "sorvane/formats/json_reader.h"
#include "support/json_reference_grammar.h"

namespace {

namespace fs = std::filesystem;
using namespace sorvane::_sorvane_intern;

struct verdict {
  bool document = false;
  std::string tree_or_error;
};

verdict hand(const std::string& path) {
  try {
    return {true, test_support::exact_tree_text(*load_document(path.c_str()))};
  } catch (const std::logic_error& e) {
    return {false, e.what()};
  }
}

verdict judged(const std::string& path) {
  grenwick::text_file text;
  grenwick::read_text_file(path.c_str(), text);
  const auto r = test_support::reference_parse(text.content);
  return r.root ? verdict{true, test_support::exact_tree_text(*r.root)} : verdict{false, r.error.c_str()};
}

std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// Why a text is no document of the dialect, judged from the text alone.
std::string reason(const std::string& path) {
  grenwick::text_file text;
  grenwick::read_text_file(path.c_str(), text);
  const std::string& s = text.content;
  const auto first = s.find_first_not_of(" \t\n\v\f\r");
  if (first == std::string::npos) return "no text";
  if (s[first] != '{') return "root not an object";
  const auto last = s.find_last_not_of(" \t\n\v\f\r");
  if (s[last] == '}' && last + 1 != s.size()) {
    const std::string trimmed = s.substr(0, last + 1);
    try {
      parse_json(trimmed.data(), trimmed.data() + trimmed.size());
      return "whitespace after the closing brace";
    } catch (const std::logic_error&) {
    }
  }
  return "other: " + fs::path(path).filename().string();
}

TEST(Conformance, JsonTestSuiteAgreesWithTheReferenceGrammar) {
  const auto files = files_in(JSON_TEST_SUITE_DIR);
  ASSERT_GT(files.size(), 300u);
  std::map<std::string, int> y_rejected, n_accepted;
  int y = 0, n = 0, i = 0, documents = 0;
  for (const auto& path : files) {
    const verdict ours = hand(path), reference = judged(path);
    EXPECT_EQ(ours.document, reference.document) << path;
    EXPECT_EQ(ours.tree_or_error, reference.tree_or_error) << path;
    const std::string name = fs::path(path).filename().string();
    documents += ours.document;
    if (name[0] == 'y') {
      ++y;
      if (!ours.document) ++y_rejected[reason(path)];
    } else if (name[0] == 'n') {
      ++n;
      if (ours.document) ++n_accepted[name];
    } else {
      ++i;
    }
  }
  std::string tally = "files: " + std::to_string(files.size()) + " (y " + std::to_string(y) + ", n " +
                      std::to_string(n) + ", i " + std::to_string(i) + "), documents: " + std::to_string(documents) +
                      "\ny_ rejected by reason:\n";
  for (const auto& [r, count] : y_rejected) tally += "  " + std::to_string(count) + "  " + r + "\n";
  tally += "n_ accepted:\n";
  for (const auto& [file, count] : n_accepted) tally += "  " + file + "\n";
  std::printf("%s", tally.c_str());
}

// The documents end in a line end, which the dialect refuses: without it they
// are whole trees to compare.
TEST(Conformance, BenchmarkDocumentsAgreeWithTheReferenceGrammar) {
  const auto files = files_in(JSON_DATA_DIR);
  ASSERT_EQ(files.size(), 3u);
  for (const auto& path : files) {
    grenwick::text_file text;
    grenwick::read_text_file(path.c_str(), text);
    std::string s = text.content;
    s.erase(s.find_last_not_of(" \t\n\r") + 1);
    const node_ptr_t ours = parse_json(s.data(), s.data() + s.size());
    const auto reference = test_support::reference_parse(s);
    ASSERT_TRUE(reference.root) << path << ": " << reference.error;
    EXPECT_EQ(test_support::exact_tree_text(*ours), test_support::exact_tree_text(*reference.root)) << path;
  }
}

}  // namespace
